#pragma once
// Every box and dialog the program shows to a person goes through this
// interface: Qt dialogs in the program, a scripted stand-in in tests.
#include <QString>
#include <QStringList>

// What a file dialog starts with. Filters are Qt filter texts such as
// "Text file (*.txt)".
struct FileDialogRequest {
    QString title;
    QString folder;           // empty: the toolkit's choice
    QStringList filters;
    int selectedFilter = 0;   // index into filters
    QString defaultSuffix;    // added when the chosen name has none
    bool confirmOverwrite = true;  // save dialog only
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal box with the text, an "OK" button, no icon, caption "Quorvel".
    virtual void ShowMessage(const QString& text) = 0;
    // As ShowMessage, with a stop icon.
    virtual void ShowError(const QString& text) = 0;
    // A masked one-line entry of up to 255 characters under the prompt,
    // buttons "OK" and "Cancel"; the typed text, or empty on Cancel.
    virtual QString PromptPassword(const QString& title, const QString& prompt) = 0;
    // A question with a warning icon and the buttons "OK" and "Cancel";
    // true only for OK.
    virtual bool AskOkCancel(const QString& caption, const QString& text) = 0;
    // The chosen path, or empty when cancelled.
    virtual QString OpenFileName(const FileDialogRequest& request) = 0;
    virtual QString SaveFileName(const FileDialogRequest& request) = 0;
};
