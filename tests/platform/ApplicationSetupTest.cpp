// What main() sets up for the whole program, offscreen: Qt's texts in
// Italian, Enter on a focused button, the lifetime, the style, and the
// password prompt.
#include "Hermetic.h"
#include "QtEnvironment.h"

#include "platform/ApplicationSetup.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>

class ApplicationSetupTest : public QObject {
    Q_OBJECT

    HermeticEnv env{QtEnvironment()};

private slots:
    void initTestCase() { QVERIFY(SetUpApplication(*qApp)); }

    void qtTextsAreItalian() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Annulla"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("&Sì"));
    }

    // Enter and Return press a focused button once, in a window and in a
    // dialog (whose own default handling is left alone); Space as before.
    void enterOnAFocusedButtonPressesIt_data() {
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<int>("key");
        QTest::newRow("window, Return") << false << int(Qt::Key_Return);
        QTest::newRow("window, keypad Enter") << false << int(Qt::Key_Enter);
        QTest::newRow("window, Space") << false << int(Qt::Key_Space);
        QTest::newRow("dialog, Return") << true << int(Qt::Key_Return);
    }
    void enterOnAFocusedButtonPressesIt() {
        QFETCH(bool, inDialog);
        QFETCH(int, key);
        std::unique_ptr<QWidget> window = inDialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* edit = new QLineEdit(window.get());
        auto* first = new QPushButton(QStringLiteral("UNO"), window.get());
        auto* second = new QPushButton(QStringLiteral("DUE"), window.get());
        layout->addWidget(edit);
        layout->addWidget(first);
        layout->addWidget(second);
        int firstClicks = 0, secondClicks = 0;
        connect(first, &QPushButton::clicked, [&] { ++firstClicks; });
        connect(second, &QPushButton::clicked, [&] { ++secondClicks; });
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        second->setFocus();
        QVERIFY(second->hasFocus());
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(second, Qt::Key(key), modifiers);
        QTRY_COMPARE(secondClicks, 1);
        QTest::qWait(200);  // an animated click ends within 100 ms; a second one would show by now
        QCOMPARE(secondClicks, 1);
        QCOMPARE(firstClicks, 0);
        // Enter in a field is the field's, not a button's.
        if (!inDialog) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::qWait(200);
            QCOMPARE(firstClicks + secondClicks, 1);
        }
    }

    // Windows and boxes closing go on, whichever it is; the session's end
    // (SIGTERM) ends the event loop with status 0.
    void onlyTheSessionsEndEndsTheProgram() {
        QVERIFY(EndProgramAtSessionEnd(*qApp));
        QWidget mainWindow, area;
        mainWindow.show();
        mainWindow.hide();
        area.show();
        bool wentOn = false;
        // Qt asks to quit through a posted event; two posted steps later the
        // loop would have ended.
        QTimer::singleShot(0, &area, [&] {
            area.close();
            QTimer::singleShot(0, &mainWindow, [&] {
                QTimer::singleShot(0, &mainWindow, [&] {
                    wentOn = true;
                    mainWindow.show();
                    mainWindow.close();
                    QTimer::singleShot(0, &mainWindow, [] { ::raise(SIGTERM); });
                });
            });
        });
        QTimer::singleShot(30000, [] { QCoreApplication::exit(2); });  // never reached when it works
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(wentOn);
        ::signal(SIGTERM, SIG_DFL);
    }

    // The menu bar's extension button gets its icon from the style only when
    // it is drawn; what it draws is the style's own icon, in every size and
    // mode, whether asked for as a picture or painted.
    void menuBarExtensionDrawsTheStylesOwnIcon() {
        auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(style);
        QMenuBar bar;
        auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(extension);
        const QIcon shown = extension->icon();
        const QIcon own = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar);
        QVERIFY(!own.isNull());
        QVERIFY(!shown.isNull());
        const auto painted = [](const QIcon& icon, int side, QIcon::Mode mode) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            icon.paint(&painter, image.rect(), Qt::AlignCenter, mode);
            return image;
        };
        for (const int side : {8, 16, 24, 32}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                const QSize size(side, side);
                QCOMPARE(shown.actualSize(size, mode), own.actualSize(size, mode));
                for (const qreal ratio : {1.5, 2.0})
                    QCOMPARE(shown.pixmap(size, ratio, mode).toImage(), own.pixmap(size, ratio, mode).toImage());
                QCOMPARE(shown.pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage());
                QCOMPARE(painted(shown, side, mode), painted(own, side, mode));
            }
        }
        QCOMPARE(shown.availableSizes(), own.availableSizes());
    }

    void passwordPromptShowsItsWholeTitle() {
        const QString title = QStringLiteral("Area Impostazioni");
        const auto prompt = MakePasswordPrompt(title, QStringLiteral("Digita la password"));
        prompt->show();
        QFont bold = prompt->font();
        bold.setBold(true);
        QVERIFY2(prompt->width() >= QFontMetrics(bold).horizontalAdvance(title) + 100,
                 qPrintable(QString::number(prompt->width())));
        QCOMPARE(prompt->windowTitle(), title);
        auto* field = prompt->findChild<QLineEdit*>();
        QVERIFY(field);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->maxLength(), 255);
    }
};

QTEST_MAIN(ApplicationSetupTest)
#include "ApplicationSetupTest.moc"
