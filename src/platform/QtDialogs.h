#pragma once
// The program's dialogs, on Qt Widgets.
#include "platform/Dialogs.h"

#include <QInputDialog>
#include <QMessageBox>

#include <memory>

// A message box as ShowMessage and ShowError show it: caption "Quorvel" (or
// the one given, as for AskOkCancel), an "OK" button, the text as plain text (never read as markup) with each CR LF
// or lone CR as a line break.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& text, QWidget* parent,
                                            const QString& caption = QStringLiteral("Quorvel"));

// The password prompt of PromptPassword: the title as caption, the prompt
// above a masked field of up to 255 characters, "OK" and "Cancel"; wide
// enough for a title bar to show the whole title.
std::unique_ptr<QInputDialog> MakePasswordPrompt(const QString& title, const QString& prompt);

class QtDialogs final : public Dialogs {
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    QString PromptPassword(const QString& title, const QString& prompt) override;
    bool AskOkCancel(const QString& caption, const QString& text) override;
    QString OpenFileName(const FileDialogRequest& request) override;
    QString SaveFileName(const FileDialogRequest& request) override;
};
