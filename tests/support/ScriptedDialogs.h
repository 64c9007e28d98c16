#pragma once
// Dialogs for window tests: records what would have been shown and answers
// from prepared queues (an empty queue answers as Cancel would). A save
// dialog that confirms overwriting asks, as the real one does, when the name
// it gives names an existing file: a Question with the title "Replace", its
// answer from questionAnswers; a refusal goes on to the next name.
#include "platform/Dialogs.h"

#include <QFileInfo>

#include <deque>
#include <vector>

class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, Error, Password, Question, OpenFile, SaveFile };
    struct Shown {
        Kind kind;
        QString title;  // prompt title, question caption or dialog title
        QString text;   // message, prompt or question text
    };

    std::vector<Shown> shown;
    std::deque<QString> passwords;
    std::deque<bool> questionAnswers;
    std::deque<QString> fileNames;
    std::vector<FileDialogRequest> fileRequests;

    void ShowMessage(const QString& text) override { shown.push_back({Kind::Message, {}, text}); }
    void ShowError(const QString& text) override { shown.push_back({Kind::Error, {}, text}); }
    QString PromptPassword(const QString& title, const QString& prompt) override {
        shown.push_back({Kind::Password, title, prompt});
        return Take(passwords, QString());
    }
    bool AskOkCancel(const QString& caption, const QString& text) override {
        shown.push_back({Kind::Question, caption, text});
        return Take(questionAnswers, false);
    }
    QString OpenFileName(const FileDialogRequest& request) override { return FileDialog(Kind::OpenFile, request); }
    QString SaveFileName(const FileDialogRequest& request) override {
        for (;;) {
            const QString name = FileDialog(Kind::SaveFile, request);
            if (name.isEmpty() || !request.confirmOverwrite || !QFileInfo::exists(name)) return name;
            if (AskOkCancel(QStringLiteral("Replace"), name)) return name;
        }
    }

    // The texts of the boxes of one kind, in order.
    QStringList Texts(Kind kind) const {
        QStringList texts;
        for (const Shown& s : shown)
            if (s.kind == kind) texts << s.text;
        return texts;
    }

private:
    template <class T>
    static T Take(std::deque<T>& queue, T whenEmpty) {
        if (queue.empty()) return whenEmpty;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    QString FileDialog(Kind kind, const FileDialogRequest& request) {
        shown.push_back({kind, request.title, {}});
        fileRequests.push_back(request);
        return Take(fileNames, QString());
    }
};
