#pragma once
// The program's dialogs, on Qt Widgets.
#include "platform/Dialogs.h"

class QtDialogs final : public Dialogs {
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    QString PromptPassword(const QString& title, const QString& prompt) override;
    bool AskOkCancel(const QString& caption, const QString& text) override;
    QString OpenFileName(const FileDialogRequest& request) override;
    QString SaveFileName(const FileDialogRequest& request) override;
};
