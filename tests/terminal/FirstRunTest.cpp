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
#include "terminal/frmEsitoTimbro.h"
#include "terminal/untMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <initializer_list>
#include <memory>

class FirstRunTest : public QObject, WindowFixture {
    Q_OBJECT

    CurlHttpClient http;
    std::unique_ptr<LocalHttpServer> server;
    int ends = 0;
    // In the order main() creates them.
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<FirstRunWizard> frmWizard;
    std::unique_ptr<SettingsWindow> frmImpCon;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<BadgeListWindow> frmBadge;

    // Creates and wires the windows as main() does, then shows the main window.
    void StartProgram() {
        TForm1Services services{clock, *dialogs, *errors,      network,
                                http,  startup,  installation, BadgeFileLookup(*dialogs)};
        services.sysfsRoot = env->tmp() + "/no-adapters";
        Form1 = std::make_unique<TForm1>(services);
        FirstRunWizardServices wizard{*dialogs, *errors, startup, Form1->GlobalVar, Form1.get()};
        wizard.endProgram = [this] { ++ends; };
        frmWizard = std::make_unique<FirstRunWizard>(wizard);
        Form1->SetWizard(frmWizard.get());
        TForm1* main = Form1.get();
        frmImpCon =
            std::make_unique<SettingsWindow>(SettingsWindowServices{*dialogs, *errors, network, http, startup, installation,
                                                            Form1->GlobalVar, [main] { main->LoadGlobalVar(); }, main});
        Form1->SetSettingsWindow(frmImpCon.get());
        Form4 = std::make_unique<TForm4>();
        Form1->SetOutcomeWindow(Form4.get());
        frmBadge = std::make_unique<BadgeListWindow>(
            BadgeListWindowServices{*dialogs, *errors, Form1->GlobalVar, Form1.get(), frmWizard.get()});
        Form1->SetBadgeWindow(frmBadge.get());
        frmWizard->SetBadgeWindow(frmBadge.get());
        Form1->show();
        QTRY_VERIFY(!Form1->FormShowPending() && !network.Busy());  // the showing's work runs after the first paint
        QCoreApplication::processEvents();
    }

    // Whether a badge typed into the main window enables both punch buttons.
    bool Enables(const QString& badge) {
        Type(Form1.get(), "edtCodDip", badge);
        const bool in = Find<QPushButton>(Form1.get(), "btnEntra")->isEnabled();
        const bool out = Find<QPushButton>(Form1.get(), "btnEsce")->isEnabled();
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
        frmBadge.reset();
        Form4.reset();
        frmImpCon.reset();
        frmWizard.reset();
        Form1.reset();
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
        FirstRunWizard* wizard = frmWizard.get();
        QVERIFY(wizard->isVisible());
        QVERIFY(!Form1->isVisible());
        QVERIFY(Find<QGroupBox>(wizard, "gb1")->isVisible());
        QCOMPARE(Find<QComboBox>(wizard, "cmbModalita")->currentText(), QString("Semionline"));

        for (const char* next : {"btnNext1", "btnNext2", "btnNext3"}) Click(wizard, next);
        Type(wizard, "edtSeriale", "PC1");  // on page 2, hidden now: kept all the same
        // The badge list opens without a password and lies over the wizard.
        Click(wizard, "Button5");
        QVERIFY(frmBadge->isVisible());
        Type(frmBadge.get(), "edtDipCod", "4711");
        Type(frmBadge.get(), "edtDipLastN", "rossi");
        Click(frmBadge.get(), "btnInsertDip");
        frmBadge->close();
        QVERIFY(wizard->isVisible());
        QVERIFY(Find<QGroupBox>(wizard, "gb4")->isVisible());
        QVERIFY(!Form1->isVisible());

        if (!checkBadge) QTest::mouseClick(Find<QCheckBox>(wizard, "chkCheckBadge"), Qt::LeftButton);
        Click(wizard, "btnNext4");
        Click(wizard, "btnFine");
        QTRY_VERIFY(!Form1->FormShowPending() && !network.Busy());
        QCoreApplication::processEvents();
        QVERIFY(!wizard->isVisible());
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form1->GlobalVar.PrimoAvvio);
        QCOMPARE(Form1->GlobalVar.Seriale, std::string("PC1"));
        QCOMPARE(Form1->GlobalVar.CheckBadge, checkBadge);

        // Operational: the punch buttons are there, not the warning.
        QVERIFY(Find<QPushButton>(Form1.get(), "btnEntra")->isVisibleTo(Form1.get()));
        QVERIFY(!Find<QLabel>(Form1.get(), "lbl_report")->isVisibleTo(Form1.get()));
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
        QVERIFY(Form1->isVisible());
        QVERIFY(!frmWizard->isVisible());
        // The start builds no other window's widgets, but the list is loaded.
        for (const LazyWindow* window : std::initializer_list<const LazyWindow*>{
                 frmWizard.get(), frmImpCon.get(), Form4.get(), frmBadge.get()})
            QVERIFY(!window->Built());
        QVERIFY(!frmBadge->findChild<QTableView*>());
        QCOMPARE(frmBadge->Grid().RowCount(), 2);

        dialogs->passwords = {"Vrusk", "vrusk"};
        Trigger(Form1.get(), "Badge1");
        QCOMPARE(Messages(), QStringList{"Password errata"});
        QVERIFY(!frmBadge->isVisible());
        Trigger(Form1.get(), "Badge1");
        QCOMPARE(dialogs->shown.back().title, QString("Area Badge"));
        QVERIFY(frmBadge->isVisible());
        QVERIFY(!Form1->isVisible());
        const auto* grid = Find<QTableView>(frmBadge.get(), "strGrid");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QString("BIANCHI"));
        QCOMPARE(grid->currentIndex().row(), 0);
        // Closing the list brings the main window back.
        frmBadge->close();
        QVERIFY(Form1->isVisible());
    }
};

QTEST_MAIN(FirstRunTest)
#include "FirstRunTest.moc"
