#pragma once
// What every window test starts from: its own HOME and XDG folders, scripted
// dialogs, the error dispatcher over a recording system log, a fixed clock, the network worker, a
// recording startup integration and installation settings that point nowhere.
// A Qt Test class derives from it, calls SetUpWindows() in init() and
// TearDownWindows() in cleanup(). Plus Find<T>() and Trigger(), which fail
// by name.
#include "Hermetic.h"
#include "QtEnvironment.h"
#include "ScriptedDialogs.h"
#include "WindowFakes.h"

#include "config/Installation.h"
#include "platform/ErrorDispatcher.h"
#include "platform/LazyWindow.h"
#include "platform/NetworkWorker.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QtGlobal>

#include <memory>
#include <string>

class WindowFixture {
protected:
    std::unique_ptr<HermeticEnv> env;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<ErrorDispatcher> errors;
    RecordingSystemLog systemLog;  // what went to the system log
    FixedClock clock;
    NetworkWorker network;
    RecordingStartup startup;
    InstallationSettings installation;

    void SetUpWindows() {
        env = std::make_unique<HermeticEnv>(QtEnvironment());
        dialogs = std::make_unique<ScriptedDialogs>();
        systemLog = RecordingSystemLog{};
        errors = std::make_unique<ErrorDispatcher>(*dialogs, systemLog);
        startup = RecordingStartup{};
        installation = InstallationSettings{};
        installation.HttpHost = "127.0.0.1:9";  // nothing listens there
        installation.FtpHost = "127.0.0.1";
    }
    // Windows built over these services must be gone before this runs.
    void TearDownWindows() {
        errors.reset();
        dialogs.reset();
        env.reset();
    }

    // The per-user setup.ini.
    std::string SetupIni() const { return env->dataHome() + "/Quorvel/setup.ini"; }
    QStringList Messages() const { return dialogs->Texts(ScriptedDialogs::Kind::Message); }
};

// The child of `root` with that objectName; a missing one ends the test
// program with the name. A window that builds its widgets on first showing
// builds them first.
template <class T>
T* Find(const QObject* root, const char* name) {
    if (auto* lazy = dynamic_cast<const LazyWindow*>(root)) const_cast<LazyWindow*>(lazy)->EnsureBuilt();
    T* child = root->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

// Runs a menu command as a click would: the action must exist and be enabled.
inline void Trigger(const QObject* window, const char* name) {
    QAction* action = Find<QAction>(window, name);
    if (!action->isEnabled()) qFatal("the action %s is disabled", name);
    action->trigger();
}

// Clicks the button of that name with the mouse.
inline void Click(const QObject* window, const char* button) {
    QTest::mouseClick(Find<QAbstractButton>(window, button), Qt::LeftButton);
}

// Empties the field of that name and types the text into it key by key; a
// character outside ASCII arrives as the text of its key.
inline void Type(const QObject* window, const char* edit, const QString& text) {
    auto* field = Find<QLineEdit>(window, edit);
    field->clear();
    for (const QChar c : text) {
        if (c.unicode() < 128) QTest::keyClick(field, char(c.unicode()));
        else QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
