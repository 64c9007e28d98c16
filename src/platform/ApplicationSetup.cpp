#include "platform/ApplicationSetup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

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

// Closing the main window hides it; once that close has gone through, the
// program ends.
class EndOnClose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [window] {
                if (!window->isVisible()) QCoreApplication::exit(0);
            });
        }
        return false;
    }
};

}  // namespace

bool SetUpApplication(QApplication& app) {
    QApplication::setQuitOnLastWindowClosed(false);
    app.installEventFilter(new EnterPressesButtons(&app));
    auto* translator = new QTranslator(&app);
    const bool loaded =
        translator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded) QCoreApplication::installTranslator(translator);
    return loaded;
}

void EndProgramWithWindow(QWidget& mainWindow) { mainWindow.installEventFilter(new EndOnClose(&mainWindow)); }
