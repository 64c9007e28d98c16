// The protected areas of the main menu: the password prompt and what the
// right and the wrong answers do, offscreen.
#include "terminal/ProtectedArea.h"

#include "WindowFixture.h"

#include "common/FileHelpers.h"
#include "serverlink/HttpClient.h"
#include "terminal/MainWindow.h"
#include "terminal/StatusRecorder.h"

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

    std::int64_t now = 1700000000;
    std::unique_ptr<StatusRecorder> status;

    void Start() {
        MainWindowServices services{
            clock, *dialogs, *errors,      network,
            http,  startup,  installation, [](const std::string&, const std::string&) { return true; }};
        services.status = status.get();
        form = std::make_unique<MainWindow>(std::move(services));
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
        status.reset();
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

    // Guessing: five wrong passwords in a row are free, then each further try
    // waits, and says how long, without a prompt; each wrong try is logged
    // without the typed text; the count outlives a restart; a right password
    // ends it. The other area keeps its own count.
    void wrongPasswordsMakeTheNextTryWait() {
        status = std::make_unique<StatusRecorder>(StatusFilePath(GetUserDataDir()), systemLog, [this] { return now; });
        Start();
        const std::vector<std::string> atStart = systemLog.lines;
        systemLog.lines.clear();
        for (int i = 0; i < 5; ++i) {
            dialogs->passwords.push_back("guess" + QString::number(i));
            Trigger(form.get(), "Impostazioni1");
        }
        QCOMPARE(Messages(), QStringList(5, "Password errata"));
        QVERIFY2(systemLog.lines.size() == 5, (atStart.empty() ? "" : atStart[0]).c_str());
        QCOMPARE(QString::fromStdString(systemLog.lines[0]), QString("Area Impostazioni: wrong password, 1 in a row"));
        QCOMPARE(QString::fromStdString(systemLog.lines[4]),
                 QString("Area Impostazioni: wrong password, 5 in a row; the next try waits 30 s"));
        for (const std::string& line : systemLog.lines) QVERIFY(line.find("guess") == std::string::npos);

        // The sixth try waits: no prompt, the wait said.
        dialogs->shown.clear();
        now += 10;
        Trigger(form.get(), "Impostazioni1");
        QCOMPARE(dialogs->shown.size(), std::size_t(1));
        QCOMPARE(Messages(), QStringList{"Troppe password errate: riprovare tra 20 secondi."});
        // The badge area is not held up by the settings area's guesses.
        dialogs->passwords.push_back("vrusk");
        Trigger(form.get(), "Badge1");
        QVERIFY(badgeWindow->isVisible());
        badgeWindow->hide();
        form->show();

        // A restart keeps the count.
        form.reset();
        status.reset();
        status = std::make_unique<StatusRecorder>(StatusFilePath(GetUserDataDir()), systemLog, [this] { return now; });
        Start();
        Trigger(form.get(), "Impostazioni1");
        QCOMPARE(Messages(), QStringList{"Troppe password errate: riprovare tra 20 secondi."});

        // Once waited, one more wrong try doubles the wait; a right one ends it.
        now += 20;
        dialogs->shown.clear();
        dialogs->passwords.push_back("guess6");
        Trigger(form.get(), "Impostazioni1");
        Trigger(form.get(), "Impostazioni1");
        QCOMPARE(Messages(), (QStringList{"Password errata", "Troppe password errate: riprovare tra 1 minuto."}));
        now += 60;
        dialogs->passwords.push_back("52RtQm");
        Trigger(form.get(), "Impostazioni1");
        QVERIFY(settingsWindow->isVisible());
        QVERIFY(status->Flush());
        QCOMPARE(ReadTerminalStatus(StatusFilePath(GetUserDataDir()))->settingsArea, AreaAttempts{});
    }
};

QTEST_MAIN(ProtectedAreaTest)
#include "ProtectedAreaTest.moc"
