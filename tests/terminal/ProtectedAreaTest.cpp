// The protected areas of the main menu: the password prompt and what the
// right and the wrong answers do, offscreen.
#include "terminal/ProtectedArea.h"

#include "WindowFixture.h"

#include "serverlink/HttpClient.h"
#include "terminal/MainWindow.h"

#include <QtTest>

#include <memory>

namespace {

// No server anywhere: the main window's refresh finds none.
class NoServer final : public HttpClient {
public:
    std::string HttpGetText(const std::string&) override { throw HttpError("no server"); }
    bool IsUrlReachable(const std::string&) override { return false; }
};

}  // namespace

class ProtectedAreaTest : public QObject, WindowFixture {
    Q_OBJECT

    NoServer http;
    std::string settingsHash, badgeHash;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<QWidget> settingsWindow, badgeWindow;

    void Start() {
        form = std::make_unique<MainWindow>(
            MainWindowServices{clock, *dialogs, *errors, network, http, startup, installation,
                               [](const std::string&, const std::string&) { return true; }});
        settingsWindow = std::make_unique<QWidget>();
        badgeWindow = std::make_unique<QWidget>();
        form->SetSettingsWindow(settingsWindow.get());
        form->SetBadgeWindow(badgeWindow.get());
        form->show();
        dialogs->shown.clear();
    }

private slots:
    void initTestCase() {
        // Hashes as quorvel-hash-password makes them for the shipped passwords.
        settingsHash = HashAreaPassword("52RtQm");
        badgeHash = HashAreaPassword("vrusk");
    }
    void init() {
        SetUpWindows();
        installation.SettingsAreaPasswordHash = settingsHash;
        installation.BadgeAreaPasswordHash = badgeHash;
    }
    void cleanup() {
        form.reset();
        settingsWindow.reset();
        badgeWindow.reset();
        TearDownWindows();
    }

    void areasOpenOnlyForTheirExactPassword_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("settings, right") << "Impostazioni1"
                                         << "Area Impostazioni" << false << "52RtQm" << true;
        QTest::newRow("settings, wrong case") << "Impostazioni1"
                                              << "Area Impostazioni" << false << "52rtqm" << false;
        QTest::newRow("settings, trailing blank") << "Impostazioni1"
                                                  << "Area Impostazioni" << false << "52RtQm " << false;
        QTest::newRow("settings, Cancel") << "Impostazioni1"
                                          << "Area Impostazioni" << true << "" << false;
        QTest::newRow("settings, badge password") << "Impostazioni1"
                                                  << "Area Impostazioni" << false << "vrusk" << false;
        QTest::newRow("badges, right") << "Badge1"
                                       << "Area Badge" << false << "vrusk" << true;
        QTest::newRow("badges, settings password") << "Badge1"
                                                   << "Area Badge" << false << "52RtQm" << false;
        QTest::newRow("badges, Cancel") << "Badge1"
                                        << "Area Badge" << true << "" << false;
    }
    void areasOpenOnlyForTheirExactPassword() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(bool, cancel);
        QFETCH(QString, answer);
        QFETCH(bool, opens);
        Start();
        if (!cancel) dialogs->passwords.push_back(answer);  // an empty queue answers as Cancel

        Trigger(form.get(), qPrintable(action));

        QCOMPARE(dialogs->shown.size(), opens ? std::size_t(1) : std::size_t(2));
        QCOMPARE(int(dialogs->shown[0].kind), int(ScriptedDialogs::Kind::Password));
        QCOMPARE(dialogs->shown[0].title, title);
        QCOMPARE(dialogs->shown[0].text, QString("Digita la password"));
        QCOMPARE(Messages(), opens ? QStringList() : QStringList{"Password errata"});
        QWidget* area = action == "Badge1" ? badgeWindow.get() : settingsWindow.get();
        QCOMPARE(area->isVisible(), opens);
        QCOMPARE(form->isVisible(), !opens);
        QVERIFY(!(action == "Badge1" ? settingsWindow : badgeWindow)->isVisible());
    }

    void oneCheckServesBothAreas() {
        // The same function, as each area calls it.
        const std::pair<QString, bool> answers[] = {{"52RtQm", true}, {"52RtQm\n", false}, {"", false}};
        for (const auto& [answer, right] : answers) {
            dialogs->passwords.push_back(answer);
            QCOMPARE(AskAreaPassword(*dialogs, "Area Impostazioni", settingsHash), right);
        }
        // An installation without a hash opens nothing, not even for an empty answer.
        QVERIFY(!AskAreaPassword(*dialogs, "Area Badge", ""));
        QCOMPARE(Messages(), QStringList({"Password errata", "Password errata", "Password errata"}));
    }
};

QTEST_MAIN(ProtectedAreaTest)
#include "ProtectedAreaTest.moc"
