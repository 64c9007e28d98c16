// The main window and the outcome window against a real local HTTP server
// and real files: the refresh cycle and punches typed and clicked.
#include "LocalFtpServer.h"
#include "LocalHttpServer.h"
#include "WindowFixture.h"

#include "common/QtText.h"
#include "config/Installation.h"
#include "platform/ErrorDispatcher.h"
#include "platform/NetworkWorker.h"
#include "platform/StatusIndicator.h"
#include "serverlink/HttpClient.h"
#include "terminal/MainWindow.h"
#include "terminal/PunchOutcomeWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Online-message template. Its path is the one the server answers as /punch.php; httplib matches
// paths without the query, so the unexpanded probe and the expanded punch request reach the same
// handler.
const char* kTemplate = "punch.php?trsn=$trsn$&id=$id$";

// The company's server: "/" answers the refresh probe, "/time" the clock,
// "/punch.php" the probe (template unexpanded) and the punch itself.
void CompanyServer(httplib::Server& s, const char* verdict) {
    s.Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
    s.Get("/time", [](const httplib::Request&, httplib::Response& r) {
        // The year is 2014 on purpose: the fixed clock reads 05/03/2024, so lblDateTime shows
        // which source the refresh used.
        r.set_content("05/03/2014 08.07.09", "text/plain");
    });
    s.Get("/punch.php", [verdict](const httplib::Request&, httplib::Response& r) {
        // Two reply lines, so listResponse gets two rows. The '|' in the screen value comes out on
        // the panel as a line break: "Buongiorno|Mario" shows as "Buongiorno\r\nMario".
        r.set_content(std::string("esito=") + verdict + "\r\nscreen=Buongiorno|Mario", "text/plain");
    });
}

}  // namespace

// Each private slot below is one test, run between init() and cleanup(), so each gets fresh
// fixture services, a fresh outcome window and no main window until Start().
class LiveWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    CurlHttpClient http;
    // Created in init() and handed to each main window by raw pointer, so it must outlive the
    // form.
    std::unique_ptr<PunchOutcomeWindow> outcome;
    // Made by Start(), or left empty when a test builds its own MainWindow on the stack.
    std::unique_ptr<MainWindow> form;

    // Settings as a first start writes them, then changed.
    void Configure(const std::function<void(GlobalVar&)>& settings) {
        // Starts from the installation defaults, as a first start would.
        GlobalVar g;
        LoadGlobalVar(g, installation);
        // Switched off before the test's changes run, so only tests that call UseFtp (or set
        // ExportFTP) send at start-up.
        g.ExportFTP = false;
        settings(g);
        // Saved through the recording startup, so the MainWindow created next reads these values
        // rather than the defaults.
        SaveGlobalVar(g, startup);
    }

    // A main window created and shown over those settings.
    void Start(const std::function<void(GlobalVar&)>& settings) {
        Configure(settings);
        form = std::make_unique<MainWindow>(Services());
        form->SetOutcomeWindow(outcome.get());
        // The showing's work needs the event loop. QTRY_VERIFY below spins it until
        // FormShowPending() clears; without that, the assertions would race the first refresh.
        form->show();  // FormShow, after the first paint: reload, refresh
        QTRY_VERIFY(!form->FormShowPending());
    }

    MainWindowServices Services() {
        MainWindowServices services{clock, *dialogs, *errors,      network,
                                    http,  startup,  installation, BadgeFileLookup(*dialogs)};
        // The MAC lookup reads adapters under this folder. Tests expect "mac not found" there,
        // both in lblMAC and at the end of each punch line.
        services.sysfsRoot = env->tmp() + "/no-adapters";
        return services;
    }

    std::string Trsn() const { return env->tmp() + "/transactions.txt"; }

    void Punch(const char* badge, const char* button) {
        auto* field = Find<QLineEdit>(form.get(), "edtCodDip");
        field->clear();
        // keyClicks sends one key event per character, so the per-keystroke badge checks run as
        // they would for a person.
        QTest::keyClicks(field, badge);
        QTest::mouseClick(Find<QPushButton>(form.get(), button), Qt::LeftButton);
    }

    // The outcome window's visible panel, or "" for none.
    QString VisiblePanel() {
        // Names are concatenated, so two visible panels give "gbYesgbNo" and fail any comparison.
        // isVisibleTo(outcome) judges each panel within the window, whether or not the window
        // itself is shown.
        QString visible;
        for (const char* name : {"gbYes", "gbNo", "gbWrn"})
            if (Find<QGroupBox>(outcome.get(), name)->isVisibleTo(outcome.get())) visible += name;
        return visible;
    }

    // The company's FTP server: user "clock", a home with the folder "in".
    std::unique_ptr<LocalFtpServer> StartFtp() {
        // The upload folder must exist before the server starts, or sending into "in" has no
        // target.
        std::filesystem::create_directories(FtpHome() + "/in");
        return std::make_unique<LocalFtpServer>(FtpHome(), env->tmp() + "/ftp.log", "clock", "secret");
    }
    std::string FtpHome() const { return env->tmp() + "/ftp-home"; }
    static void UseFtp(GlobalVar& g, const LocalFtpServer& ftp) {
        g.ExportFTP = true;
        g.Host = "127.0.0.1";
        g.Port = ftp.port();
        g.Username = "clock";
        g.Password = "secret";
        g.Dir = "in";
    }
    // Files the FTP server received.
    std::vector<std::string> Received() const {
        std::vector<std::string> names;
        // Directory order is unspecified; the tests only compare against one name or none.
        for (const auto& entry : std::filesystem::directory_iterator(FtpHome() + "/in"))
            names.push_back(entry.path().filename().string());
        return names;
    }

private slots:
    void init() {
        SetUpWindows();
        outcome = std::make_unique<PunchOutcomeWindow>();
    }
    // The form goes first because it holds a pointer to the outcome window. Both must be gone
    // before TearDownWindows() destroys the dialogs and dispatcher they use.
    void cleanup() {
        form.reset();
        outcome.reset();
        TearDownWindows();
    }

    void refreshFollowsTheLiveServerAndTheTimeServer() {
        auto server = std::make_unique<LocalHttpServer>([](httplib::Server& s) { CompanyServer(s, "true"); });
        Start([&](GlobalVar& g) {
            g.Modalita = 0;
            g.Master = server->Url("");
            g.OrigineTime = 1;
            g.OrigineTimeServer = server->Url("/time");
        });
        QCOMPARE(Find<StatusIndicator>(form.get(), "imgConnect")->color(), clLime);
        // Minutes of the server's 08.07.09: the time came from /time, not the local clock.
        QCOMPARE(Find<QLabel>(form.get(), "lblDateTime")->text(), QString("05/03/2014 08.07"));
        QCOMPARE(Find<StatusIndicator>(form.get(), "imgNetTime")->color(), clLime);
        QVERIFY(Find<QPushButton>(form.get(), "btnEntra")->isVisibleTo(form.get()));
        QVERIFY(!Find<QLabel>(form.get(), "lbl_report")->isVisibleTo(form.get()));
        QCOMPARE(Find<QLabel>(form.get(), "lblMAC")->text(), QString("mac not found"));

        // With the server gone, the next refresh turns both indicators red and falls back to the
        // fixed clock (2024). It hides the field and buttons behind lbl_report, and shows no
        // dialog.
        server.reset();
        form->UpdateInfo();  // the next refresh
        QCOMPARE(Find<StatusIndicator>(form.get(), "imgConnect")->color(), clRed);
        QCOMPARE(Find<StatusIndicator>(form.get(), "imgNetTime")->color(), clRed);
        QCOMPARE(Find<QLabel>(form.get(), "lblDateTime")->text(), QString("05/03/2024 08.07"));
        QVERIFY(Find<QLabel>(form.get(), "lbl_report")->isVisibleTo(form.get()));
        QVERIFY(!Find<QPushButton>(form.get(), "btnEntra")->isVisibleTo(form.get()));
        QVERIFY(!Find<QLineEdit>(form.get(), "edtCodDip")->isVisibleTo(form.get()));
        QVERIFY(dialogs->shown.empty());
    }

    void punchesShowTheirOutcomeAndKeepTheLine() {
        WriteFileBytes(env->tmp() + "/badge.txt", "4711;ROSSI;MARIO\r\r\n");
        Start([&](GlobalVar& g) {
            g.Modalita = 2;
            g.OrigineTime = 0;
            g.Seriale = "T01";
            // The fixed clock's 08:07 with seconds zeroed, minus 60 seconds, gives the 080600
            // expected in the punch line below.
            g.ScartoUscita = -60;
            g.PathTrsn = Trsn();
            g.PathBadge = env->tmp() + "/badge.txt";
        });
        Punch("4711", "btnEsce");
        QVERIFY(outcome->isVisible());
        QCOMPARE(VisiblePanel(), QString("gbYes"));
        // An offline punch fills no message lines; only the online reply in the later test does.
        QCOMPARE(Find<QLabel>(outcome.get(), "lblYes2")->text(), QString());
        QCOMPARE(Find<QLabel>(outcome.get(), "lblYes3")->text(), QString());
        // PC source: seconds 0, then the exit offset of one minute back.
        QCOMPARE(ReadFileBytes(Trsn()), std::string("20240305,080600,0,000,4711,00,0,1,T01,mac not found\r\n"));
        // The code stays in the field after the punch, for the next person to type over.
        QCOMPARE(Find<QLineEdit>(form.get(), "edtCodDip")->text(), QString("4711"));

        // An unlisted badge cannot punch while badge checking is on.
        auto* field = Find<QLineEdit>(form.get(), "edtCodDip");
        field->clear();
        QTest::keyClicks(field, "4712");
        // 4712 is not in badge.txt, so the buttons stay disabled without any message.
        QVERIFY(!Find<QPushButton>(form.get(), "btnEntra")->isEnabled());
        QVERIFY(dialogs->shown.empty());

        // A badge file that cannot be used says so at every keystroke.
        std::filesystem::permissions(env->tmp() + "/badge.txt", std::filesystem::perms::owner_read);
        field->clear();
        // Two keystrokes, two failed lookups: the expected list holds one message per character
        // typed.
        QTest::keyClicks(field, "47");
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Message),
                 QStringList({"ERRORE: impossibile aprire il file", "ERRORE: impossibile aprire il file"}));
        QVERIFY(!Find<QPushButton>(form.get(), "btnEntra")->isEnabled());
    }

    // A queue at a shift change: after each punch the kept code is selected
    // in the field, a reader's digits reach the field wherever the keyboard
    // is, its Enter presses nothing, and the outcome window stands clear of
    // the field and the buttons without taking the keyboard.
    void theNextEmployeePunchesAtOnce() {
        Start([&](GlobalVar& g) {
            g.Modalita = 2;
            g.OrigineTime = 0;
            // With badge checking off, any code enables the buttons, so no badge file is needed.
            g.CheckBadge = false;
            g.PathTrsn = Trsn();
        });
        auto* field = Find<QLineEdit>(form.get(), "edtCodDip");
        auto* entra = Find<QPushButton>(form.get(), "btnEntra");
        auto* esce = Find<QPushButton>(form.get(), "btnEsce");
        Punch("4711", "btnEntra");
        QTRY_VERIFY(outcome->isVisible());
        // The outcome window never takes the keyboard, so focus stays in edtCodDip, as the next
        // line checks.
        QVERIFY(outcome->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(outcome->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(form->focusWidget(), field);
        // Selected, so the next employee's first digit replaces 4711 instead of appending to it.
        QCOMPARE(field->selectedText(), QString("4711"));
        const QRect outcomeFrame = outcome->frameGeometry();
        // Each control's rectangle is mapped to screen coordinates to compare with the outcome
        // window's frame, which is already in screen terms.
        for (QWidget* control : {static_cast<QWidget*>(field), static_cast<QWidget*>(entra), static_cast<QWidget*>(esce)})
            QVERIFY(!outcomeFrame.intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));

        // Digits typed while a button has the keyboard, or the outcome
        // window, replace the kept code; Enter punches nothing.
        entra->setFocus();
        QTest::keyClicks(entra, "55");
        QTest::keyClicks(Find<QLabel>(outcome.get(), "lblYes1"), "55");
        // The first "55" (at the button) replaces the selected 4711; the second (at the outcome
        // label) is appended, giving 5555.
        QCOMPARE(field->text(), QString("5555"));
        // Enter goes to the button, the field and the outcome window in turn; none of them may
        // punch.
        for (QWidget* target : {static_cast<QWidget*>(entra), static_cast<QWidget*>(field),
                                static_cast<QWidget*>(outcome.get())})
            QTest::keyClick(target, Qt::Key_Return);
        QTest::qWait(200);  // a click that Enter animated would land by now
        const std::string one = ReadFileBytes(Trsn());
        // Still only the single ENTRATA line written before the Enter presses.
        QCOMPARE(std::count(one.begin(), one.end(), '\n'), 1);
        // The third field is 1 for ENTRATA here and 0 for USCITA in the earlier exit line.
        QVERIFY(one.find(",1,000,4711,") != std::string::npos);

        // A click on USCITA punches the code the field shows, and the
        // keyboard stays in the field.
        QTest::mouseClick(esce, Qt::LeftButton);
        // USCITA punches 5555, the field's current text, not the code kept from the last punch.
        QTRY_VERIFY(ReadFileBytes(Trsn()).find(",0,000,5555,") != std::string::npos);
        QCOMPARE(form->focusWidget(), field);
        QCOMPARE(field->selectedText(), QString("5555"));
    }

    void onlinePunchesReplaceThePanelAndKeepTheInfoLine() {
        auto server = std::make_unique<LocalHttpServer>([](httplib::Server& s) { CompanyServer(s, "true"); });
        Start([&](GlobalVar& g) {
            g.Modalita = 0;
            g.CheckBadge = false;
            g.OrigineTime = 0;
            g.Master = server->Url("");
            g.OnlineMessage = kTemplate;
            g.PathTrsn = Trsn();
        });
        Punch("123", "btnEntra");
        QCOMPARE(VisiblePanel(), QString("gbYes"));
        // The label holds a QString; ToCp1252 gives bytes comparable with the CRLF produced from
        // the '|'.
        QCOMPARE(ToCp1252(Find<QLabel>(outcome.get(), "lblYes2")->text()), std::string("Buongiorno\r\nMario"));
        QCOMPARE(Find<QLabel>(outcome.get(), "lblYes3")->text(), QString("Info"));
        auto* reply = Find<QListWidget>(form.get(), "listResponse");
        QCOMPARE(reply->count(), 2);
        QCOMPARE(reply->item(0)->text(), QString("esito=true"));

        server.reset();  // the next punch finds no server
        Punch("123", "btnEntra");
        QCOMPARE(VisiblePanel(), QString("gbNo"));
        auto* failed = Find<QGroupBox>(outcome.get(), "gbNo");
        // The failure panel is moved to the origin and the window sized to it, so no space is left
        // for the other panels.
        QCOMPARE(failed->pos(), QPoint(0, 0));
        QCOMPARE(outcome->size(), failed->size());
        QCOMPARE(Find<QLabel>(outcome.get(), "lblNo2")->text(), QString("ERRORE: impossibile connettersi al server"));
        QCOMPARE(Find<QLabel>(outcome.get(), "lblNo3")->text(), QString("Info"));
        // In this mode neither the successful punch nor the failed one wrote a local transaction
        // line.
        QVERIFY(!std::filesystem::exists(Trsn()));
        QCOMPARE(reply->count(), 2);  // the last reply stays
    }

    void ftpMenuSaysWhatHappened() {
        auto ftp = StartFtp();
        const std::string line = "20240305,080700,1,000,4711,00,0,1,T01,mac not found\r\n";
        WriteFileBytes(Trsn(), line);
        Start([&](GlobalVar& g) {
            g.Modalita = 2;
            g.OrigineTime = 0;
            g.Seriale = "T01";
            g.PathTrsn = Trsn();
            g.DirTrsn = env->tmp();
        });
        // ExportFTP is still false from Configure(). The menu only says the feature is off: no FTP
        // command is sent and the file is untouched.
        Trigger(form.get(), "EsportaFTP");
        QCOMPARE(Messages(), QStringList{"Funzione non disponibile: attivarla nelle impostazioni"});
        QVERIFY(ftp->Commands().empty());
        QCOMPARE(ReadFileBytes(Trsn()), line);

        // Changes the live settings; the menu reads them when triggered, so no restart is needed.
        UseFtp(form->GlobalVar, *ftp);
        Trigger(form.get(), "EsportaFTP");
        QCOMPARE(Messages().last(), QString("Operazione Completata con successo"));
        // Name built from the fixed clock's date and time with seconds, plus Seriale: 20240305,
        // 080742, T01.
        QCOMPARE(Received(), std::vector<std::string>{"20240305-080742-T01.txt"});
        QCOMPARE(ReadFileBytes(FtpHome() + "/in/20240305-080742-T01.txt"), line);
        // Deleted after the upload; the refresh that follows (Offline mode)
        // checks the file and so creates it again, empty.
        QCOMPARE(ReadFileBytes(Trsn()), std::string());
    }

    void ftpMenuReportsFailuresAndKeepsTheFile() {
        auto ftp = StartFtp();
        Start([&](GlobalVar& g) {
            g.Modalita = 0;
            g.PathTrsn = Trsn();
            g.DirTrsn = env->tmp();
        });
        UseFtp(form->GlobalVar, *ftp);
        // A missing transactions file is reported with the same box as a refused login.
        Trigger(form.get(), "EsportaFTP");  // no transactions file
        QCOMPARE(Messages(), QStringList{"Operazione Fallita"});

        WriteFileBytes(Trsn(), "line\r\n");
        form->GlobalVar.Password = "wrong";
        Trigger(form.get(), "EsportaFTP");  // the server refuses the login
        QCOMPARE(Messages(), QStringList({"Operazione Fallita", "Operazione Fallita"}));
        QCOMPARE(ReadFileBytes(Trsn()), std::string("line\r\n"));
        QVERIFY(Received().empty());
        // Failures reach the user only as messages, never as error boxes.
        QVERIFY(dialogs->Texts(ScriptedDialogs::Kind::Error).isEmpty());
    }

    void startUpSendsBeforeTheWindowShows() {
        auto ftp = StartFtp();
        WriteFileBytes(Trsn(), "line\r\n");
        Configure([&](GlobalVar& g) {
            UseFtp(g, *ftp);
            g.PathTrsn = Trsn();
            g.DirTrsn = env->tmp();
        });
        // Constructed but never shown: the start-up sending happens in the constructor itself.
        MainWindow created(Services());
        QVERIFY(!created.isVisible());
        QCOMPARE(Received().size(), std::size_t(1));
        // Unlike the menu test, no refresh runs without showing, so nothing recreates the file.
        QVERIFY(!std::filesystem::exists(Trsn()));
        QVERIFY(dialogs->shown.empty());
        QVERIFY(Find<QTimer>(&created, "timerExportFTP")->isActive());
    }

    void startUpSendingErrorShowsTheBoxAndStartGoesOn() {
        RawPort refusing(false);
        WriteFileBytes(Trsn(), "line\r\n");
        Configure([&](GlobalVar& g) {
            g.ExportFTP = true;
            g.Host = "127.0.0.1";
            g.Port = std::stoi(refusing.Url("").substr(std::string("http://127.0.0.1:").size()));
            g.PathTrsn = Trsn();
            g.DirTrsn = env->tmp();
        });
        MainWindow created(Services());
        const QStringList errorsShown = dialogs->Texts(ScriptedDialogs::Kind::Error);
        QCOMPARE(errorsShown.size(), 1);
        QVERIFY2(errorsShown[0].endsWith("."), qPrintable(errorsShown[0]));
        // "onnect" matches the error text whether it starts with a capital or not.
        QVERIFY(errorsShown[0].contains("onnect"));
        // Shown, and left in the system log too.
        QCOMPARE(systemLog.lines.size(), std::size_t(1));
        // The log line is the box text with the prefix and without the final period. A box reading
        // "X." is logged as "FTP sending at start-up: X".
        QCOMPARE(QString::fromStdString(systemLog.lines[0]) + ".", "FTP sending at start-up: " + errorsShown[0]);
        QCOMPARE(ReadFileBytes(Trsn()), std::string("line\r\n"));
        created.show();
        QVERIFY(created.isVisible());
        // Showing still works after the failed send: the refresh fills in the clock's date.
        QTRY_COMPARE(Find<QLabel>(&created, "lblDateTime")->text().left(10), QString("05/03/2024"));
    }

    void sixHourlySendingIsSilent() {
        auto ftp = StartFtp();
        Start([&](GlobalVar& g) {
            UseFtp(g, *ftp);
            g.Seriale = "T01";
            g.PathTrsn = Trsn();
            g.DirTrsn = env->tmp();
        });
        // Written after Start(), so the start-up sending has nothing to take. The upload counted
        // below can only come from a timer tick.
        WriteFileBytes(Trsn(), "line\r\n");
        auto* timer = Find<QTimer>(form.get(), "timerExportFTP");
        QVERIFY(timer->isActive());
        // One millisecond makes the six-hourly timer fire at once.
        timer->setInterval(1);
        QTRY_COMPARE(Received().size(), std::size_t(1));
        QVERIFY(systemLog.lines.empty());  // no file left: nothing to send, nothing to say

        // A refused login shows nothing either, and leaves one line per tick
        // in the system log, without the password.
        form->GlobalVar.Password = "wrong-secret";
        WriteFileBytes(Trsn(), "line\r\n");
        QTRY_VERIFY(!systemLog.lines.empty());
        // Stopped so the log stops growing while its lines are checked.
        timer->stop();
        QVERIFY(dialogs->shown.empty());
        QVERIFY2(systemLog.lines[0].starts_with("six-hourly FTP sending: "), systemLog.lines[0].c_str());
        for (const std::string& line : systemLog.lines) QVERIFY(line.find("wrong-secret") == std::string::npos);
    }

    void failedAppendIsLoggedWithTheBadgeNotTheLine() {
        // The folder is never created, so appending to this path fails.
        const std::string missing = env->tmp() + "/no-folder/transactions.txt";
        Start([&](GlobalVar& g) {
            g.Modalita = 2;
            g.OrigineTime = 0;
            g.CheckBadge = false;
            g.Seriale = "T01";
            g.PathTrsn = missing;
        });
        Punch("4711", "btnEntra");
        QCOMPARE(VisiblePanel(), QString("gbNo"));
        // The log names the badge and the path, not the transaction line.
        QCOMPARE(systemLog.lines, std::vector<std::string>{"punch append: cannot write to " + missing +
                                                           " (badge 4711): not a writable file"});
    }

    void unknownModeShowsTheWindowWithoutAPanel() {
        Start([&](GlobalVar& g) {
            g.Modalita = 2;
            g.CheckBadge = false;
            g.OrigineTime = 0;
            g.PathTrsn = Trsn();
        });
        Punch("1", "btnEntra");
        QCOMPARE(VisiblePanel(), QString("gbYes"));
        form->GlobalVar.Modalita = 7;
        // Mode 7 is none of the modes configured in these tests; the punch is run directly,
        // bypassing the field and buttons.
        form->doTimbro(1);
        QVERIFY(outcome->isVisible());
        QCOMPARE(VisiblePanel(), QString());
        QVERIFY(outcome->width() < 521 && outcome->height() < 145);
    }
};

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LiveWindowTest)
#include "LiveWindowTest.moc"
