#include "platform/ApplicationSetup.h"

#include "platform/DeferredIconStyle.h"
#include "platform/ScreenFit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTranslator>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Enter or Return on a focused push button clicks it, as Space does. A
// button that handles Enter itself (the default buttons of a dialog or a
// message box) is left alone, so it is never pressed twice.
class EnterPressesButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault() || button->isDefault())
            return false;
        if (!key->isAutoRepeat()) button->animateClick();
        return true;
    }
};

// The session's end (SIGTERM, SIGHUP, SIGINT) ends the event loop, so the
// terminal shuts down as after its last window: the lock released, a
// crontab still running ended. The handler only writes to a pipe; the loop
// reads it.
int sessionEndPipe[2] = {-1, -1};

void OnSessionEnd(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sessionEndPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool SetUpApplication(QApplication& app) {
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new DeferredIconStyle);
    app.installEventFilter(new EnterPressesButtons(&app));
    KeepWindowsOnScreen(app);
    // Qt's dialogs write dates and numbers by the default locale: Italian, as
    // their texts, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto* translator = new QTranslator(&app);
    const bool loaded =
        translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded) QCoreApplication::installTranslator(translator);
    return loaded;
}

bool EndProgramAtSessionEnd(QApplication& app) {
    if (sessionEndPipe[0] < 0 && ::pipe2(sessionEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(sessionEndPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[16];
        while (::read(sessionEndPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnSessionEnd;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
    return true;
}
