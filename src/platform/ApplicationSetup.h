#pragma once
// What the whole program shares, decided once in main(): Qt's own texts in
// Italian, Enter pressing a focused button, the program's lifetime, and a
// style that keeps Qt's image reading off the start.
class QApplication;

// Loads Qt's Italian translations (file dialogs, standard buttons, the
// question before replacing a file) whatever the system's locale, makes
// Enter on a focused push button press it (Space still does), and stops Qt
// from ending the program when its last visible window closes: the areas,
// the boxes and the dialogs close while the main window is hidden, and none
// of them ends the terminal. Every window is kept on its screen
// (KeepWindowsOnScreen), and Qt's dialogs write dates the Italian way. The
// application's style becomes a DeferredIconStyle over the one Qt chose.
// Answers false when the translations are missing.
bool SetUpApplication(QApplication& app);

// Ends the event loop (exit status 0) at the session's end: SIGTERM, SIGHUP
// or SIGINT. No window's close box ends the terminal: the main window
// ignores it, and only the wizard ends the program on its own (ESCI, its
// close box). Answers false when the signals cannot be watched.
bool EndProgramAtSessionEnd(QApplication& app);
