#pragma once
// What the whole program shares, decided once in main(): Qt's own texts in
// Italian, Enter pressing a focused button, and the program's lifetime.
class QApplication;
class QWidget;

// Loads Qt's Italian translations (file dialogs, standard buttons, the
// question before replacing a file) whatever the system's locale, makes
// Enter on a focused push button press it (Space still does), and stops Qt
// from ending the program when its last visible window closes: the areas,
// the boxes and the dialogs close while the main window is hidden, and none
// of them ends the terminal. Answers false when the translations are missing.
bool SetUpApplication(QApplication& app);

// Ends the event loop (exit status 0) once `mainWindow` has been closed.
// The wizard ends the program on its own (ESCI, its close box).
void EndProgramWithWindow(QWidget& mainWindow);
