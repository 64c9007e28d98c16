// A fresh account, with the real windows created and wired as main() does:
// the wizard, the badge list opened from it, FINE, and the terminal that
// results; and the badge area behind its password. Offscreen, against a
// real local HTTP server standing in for the company's.
#include "LocalHttpServer.h"
#include "WindowFixture.h"

#include "badges/BadgeListWindow.h"
#include "serverlink/HttpClient.h"
#include "setup/FirstRunWizard.h"
#include "setup/SettingsWindow.h"
#include "terminal/MainWindow.h"
#include "terminal/PunchOutcomeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <filesystem>
#include <initializer_list>
#include <memory>

class FirstRunTest : public QObject, WindowFixture {
    Q_OBJECT

    CurlHttpClient http;
    std::unique_ptr<LocalHttpServer> server;
    int ends = 0;
    // In the order main() creates them.
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<FirstRunWizard> wizardWindow;
    std::unique_ptr<SettingsWindow> settingsWindow;
    std::unique_ptr<PunchOutcomeWindow> outcomeWindow;
    std::unique_ptr<BadgeListWindow> badgeWindow;
    bool badgeFileBeforeShowing = true;
    bool wizardAtBadgeReading = true;

    // Creates and wires the windows as main() does, then shows the main window.
    void StartProgram() {
        MainWindowServices services{clock, *dialogs, *errors,      network,
                                    http,  startup,  installation, BadgeFileLookup(*dialogs)};
        services.sysfsRoot = env->tmp() + "/no-adapters";
        mainWindow = std::make_unique<MainWindow>(services);
        FirstRunWizardServices wizard{*dialogs, *errors, startup, mainWindow->GlobalVar, mainWindow.get()};
        wizard.endProgram = [this] { ++ends; };
        wizardWindow = std::make_unique<FirstRunWizard>(wizard);
        mainWindow->SetWizard(wizardWindow.get());
        MainWindow* main = mainWindow.get();
        settingsWindow = std::make_unique<SettingsWindow>(
            SettingsWindowServices{*dialogs, *errors, network, http, startup, installation, mainWindow->GlobalVar,
                                   [main] { main->LoadGlobalVar(); }, main});
        mainWindow->SetSettingsWindow(settingsWindow.get());
        outcomeWindow = std::make_unique<PunchOutcomeWindow>();
        mainWindow->SetOutcomeWindow(outcomeWindow.get());
        badgeWindow = std::make_unique<BadgeListWindow>(
            BadgeListWindowServices{*dialogs, *errors, mainWindow->GlobalVar, mainWindow.get(), wizardWindow.get()});
        mainWindow->SetBadgeWindow(badgeWindow.get());
        wizardWindow->SetBadgeWindow(badgeWindow.get());
        mainWindow->SetAfterFirstPaint([this] {
            wizardAtBadgeReading = wizardWindow->isVisible();
            badgeWindow->LoadAtStart();
        });
        badgeFileBeforeShowing = std::filesystem::exists(mainWindow->GlobalVar.PathBadge);
        mainWindow->show();
        QTRY_VERIFY(!mainWindow->FormShowPending() &&
                    !network.Busy());  // the showing's work runs after the first paint
        QCoreApplication::processEvents();
    }

    // Whether a badge typed into the main window enables both punch buttons.
    bool Enables(const QString& badge) {
        Type(mainWindow.get(), "edtCodDip", badge);
        const bool in = Find<QPushButton>(mainWindow.get(), "btnEntra")->isEnabled();
        const bool out = Find<QPushButton>(mainWindow.get(), "btnEsce")->isEnabled();
        if (in != out) qFatal("the punch buttons disagree for %s", qPrintable(badge));
        return in;
    }

private slots:
    void init() {
        SetUpWindows();
        ends = 0;
        // The company's server answers the probe and gives the time; the
        // installation's defaults point at it.
        server = std::make_unique<LocalHttpServer>([](httplib::Server& s) {
            s.Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
            s.Get("/response_datetime.php", [](const httplib::Request&, httplib::Response& r) {
                r.set_content("05/03/2024 08.07.09", "text/plain");
            });
        });
        installation.HttpHost = server->Url("").substr(std::string("http://").size());
    }
    void cleanup() {
        badgeWindow.reset();
        outcomeWindow.reset();
        settingsWindow.reset();
        wizardWindow.reset();
        mainWindow.reset();
        server.reset();
        TearDownWindows();
    }

    void freshAccountGoesThroughTheWizardToAWorkingTerminal_data() {
        QTest::addColumn<bool>("checkBadge");
        QTest::newRow("badge checking on") << true;
        QTest::newRow("badge checking off") << false;
    }
    void freshAccountGoesThroughTheWizardToAWorkingTerminal() {
        QFETCH(bool, checkBadge);
        StartProgram();
        // The badge list is read (its file made) only once the main window
        // has painted, and before the showing's work brings the wizard.
        QVERIFY(!badgeFileBeforeShowing);
        QVERIFY(!wizardAtBadgeReading);
        QVERIFY(std::filesystem::exists(mainWindow->GlobalVar.PathBadge));
        FirstRunWizard* wizard = wizardWindow.get();
        QVERIFY(wizard->isVisible());
        QVERIFY(!mainWindow->isVisible());
        QVERIFY(Find<QGroupBox>(wizard, "gb1")->isVisible());
        QCOMPARE(Find<QComboBox>(wizard, "cmbModalita")->currentText(), QString("Semionline"));

        for (const char* next : {"btnNext1", "btnNext2", "btnNext3"}) Click(wizard, next);
        Type(wizard, "edtSeriale", "PC1");  // on page 2, hidden now: kept all the same
        // The badge list opens without a password and lies over the wizard.
        Click(wizard, "Button5");
        QVERIFY(badgeWindow->isVisible());
        Type(badgeWindow.get(), "edtDipCod", "4711");
        Type(badgeWindow.get(), "edtDipLastN", "rossi");
        Click(badgeWindow.get(), "btnInsertDip");
        badgeWindow->close();
        QVERIFY(wizard->isVisible());
        QVERIFY(Find<QGroupBox>(wizard, "gb4")->isVisible());
        QVERIFY(!mainWindow->isVisible());

        if (!checkBadge) QTest::mouseClick(Find<QCheckBox>(wizard, "chkCheckBadge"), Qt::LeftButton);
        Click(wizard, "btnNext4");
        Click(wizard, "btnFine");
        QTRY_VERIFY(!mainWindow->FormShowPending() && !network.Busy());
        QCoreApplication::processEvents();
        QVERIFY(!wizard->isVisible());
        QVERIFY(mainWindow->isVisible());
        QVERIFY(!mainWindow->GlobalVar.PrimoAvvio);
        QCOMPARE(mainWindow->GlobalVar.Seriale, std::string("PC1"));
        QCOMPARE(mainWindow->GlobalVar.CheckBadge, checkBadge);

        // Operational: the punch buttons are there, not the warning.
        QVERIFY(Find<QPushButton>(mainWindow.get(), "btnEntra")->isVisibleTo(mainWindow.get()));
        QVERIFY(!Find<QLabel>(mainWindow.get(), "lbl_report")->isVisibleTo(mainWindow.get()));
        QVERIFY(Enables("4711"));
        QCOMPARE(Enables("4712"), !checkBadge);
        QCOMPARE(Messages(), QStringList{"BADGE 4711 INSERITO"});
        QCOMPARE(ends, 0);
    }

    void badgeAreaShowsTheListBehindItsPassword() {
        installation.BadgeAreaPasswordHash = HashAreaPassword("vrusk");
        {
            GlobalVar g;
            LoadGlobalVar(g, installation);
            g.PrimoAvvio = false;
            g.ExportFTP = false;
            SaveGlobalVar(g, startup);
            WriteFileBytes(g.PathBadge, "42;BIANCHI;ANNA\r\r\n");
        }
        StartProgram();
        QVERIFY(mainWindow->isVisible());
        QVERIFY(!wizardWindow->isVisible());
        // The start builds no other window's widgets, but the list is loaded.
        for (const LazyWindow* window : std::initializer_list<const LazyWindow*>{
                 wizardWindow.get(), settingsWindow.get(), outcomeWindow.get(), badgeWindow.get()})
            QVERIFY(!window->Built());
        QVERIFY(!badgeWindow->findChild<QTableView*>());
        QCOMPARE(badgeWindow->Grid().RowCount(), 2);

        dialogs->passwords = {"Vrusk", "vrusk"};
        Trigger(mainWindow.get(), "Badge1");
        QCOMPARE(Messages(), QStringList{"Password errata"});
        QVERIFY(!badgeWindow->isVisible());
        Trigger(mainWindow.get(), "Badge1");
        QCOMPARE(dialogs->shown.back().title, QString("Area Badge"));
        QVERIFY(badgeWindow->isVisible());
        QVERIFY(!mainWindow->isVisible());
        const auto* grid = Find<QTableView>(badgeWindow.get(), "strGrid");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QString("BIANCHI"));
        QCOMPARE(grid->currentIndex().row(), 0);
        // Closing the list brings the main window back.
        badgeWindow->close();
        QVERIFY(mainWindow->isVisible());
    }
};

QTEST_MAIN(FirstRunTest)
#include "FirstRunTest.moc"
