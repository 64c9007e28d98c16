// The main window driven through its real widgets, offscreen.
#include "OtherUser.h"
#include "WindowFixture.h"

#include "common/DateTime.h"
#include "config/Installation.h"
#include "platform/ErrorDispatcher.h"
#include "platform/NetworkWorker.h"
#include "platform/StartupIntegration.h"
#include "platform/StatusIndicator.h"
#include "serverlink/HttpClient.h"
#include "terminal/AboutWindow.h"
#include "terminal/MainWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Answers every probe with `reachable`; called on the worker thread.
class FakeHttp final : public HttpClient {
public:
    // Atomic because IsUrlReachable reads it on the worker thread while test slots set it on the
    // test thread; init puts it back to true before every case.
    std::atomic<bool> reachable{true};
    // Any call fails with HttpError, so these cases can only pass through paths that never fetch
    // text and use the reachability probe alone.
    std::string HttpGetText(const std::string&) override { throw HttpError("not used"); }
    // Each probed URL is recorded under the mutex before answering, so a case can count probes
    // before and after a refresh and check the last URL.
    bool IsUrlReachable(const std::string& url) override {
        std::lock_guard lock(mutex_);
        probed_.push_back(url);
        return reachable;
    }
    // Returns a copy taken under the lock, so callers can read size() or back() without racing a
    // push_back from the worker thread.
    std::vector<std::string> probed() {
        std::lock_guard lock(mutex_);
        return probed_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> probed_;
};

// Flattens a menu bar into one line per action, two more spaces of indent per submenu level, by
// recursing into action->menu(); for example "Esporta" gives "  Esporta" followed by "    File"
// and "    FTP".
QStringList MenuTree(const QList<QAction*>& actions, const QString& indent = {}) {
    QStringList lines;
    for (QAction* action : actions) {
        lines << indent + action->text();
        if (QMenu* sub = action->menu()) lines << MenuTree(sub->actions(), indent + "  ");
    }
    return lines;
}

// isVisibleTo judges visibility only up to the given window, so hidden flags of the widget and its
// parents decide the result.
bool VisibleIn(QWidget* widget, QWidget* window) { return widget->isVisibleTo(window); }

}  // namespace

// Each private slot is one test case; QtTest runs init before and cleanup after every one, so each
// case gets fresh windows, a reachable FakeHttp, no known badges, no recorded lookups and an empty
// file-manager record.
class MainWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    FakeHttp http;
    // Records what the form asks to open; the Apri cases read each recorded call past its first
    // five characters as the path of the copy.
    RecordingFileManager files;
    // Badge codes the lookup accepts, compared as whole strings, so "0042" and "42" differ.
    std::set<std::string> knownBadges;
    // Every path the form handed to the badge lookup, so a case can check which file was
    // consulted, or that none was.
    std::vector<std::string> lookedUpPaths;

    // Every call builds a new MainWindow, and its construction already reads or writes setup.ini
    // and can show error boxes (see the first-start and failed-save cases).
    std::unique_ptr<MainWindow> MakeForm() {
        // The lookup captures this, so it must not be called after the test object is gone; forms
        // are locals of each case.
        BadgeLookup lookup = [this](const std::string& path, const std::string& code) {
            lookedUpPaths.push_back(path);
            return knownBadges.count(code) > 0;
        };
        // File manager goes in afterwards as a pointer, not through the braced list.
        MainWindowServices services{clock, *dialogs, *errors, network, http, startup, installation, lookup};
        services.files = &files;
        return std::make_unique<MainWindow>(services);
    }

    // Saves one changed setting so that the next load (FormShow) keeps it.
    void SaveSetting(void (*change)(GlobalVar&)) {
        // The temporary form loads the current settings at construction, so only the one field
        // changed here differs in what SaveGlobalVar writes; the function pointer allows only
        // captureless lambdas.
        auto form = MakeForm();
        change(form->GlobalVar);
        form->SaveGlobalVar();
    }

private slots:
    void init() {
        // Windows are set up first so the resets below apply to the new environment.
        SetUpWindows();
        http.reachable = true;
        installation.HttpHost = "master.example";
        knownBadges.clear();
        lookedUpPaths.clear();
        // Replacing the whole object clears the calls left by the previous case.
        files = RecordingFileManager{};
    }
    void cleanup() { TearDownWindows(); }

    // Checks the constructed window without show(), so these values are set at construction, not
    // by the deferred FormShow.
    void startsInTheDocumentedState() {
        auto form = MakeForm();
        MainWindow& w = *form;

        QCOMPARE(w.windowTitle(), QString("Quorvel"));
        QVERIFY(w.windowFlags() & Qt::CustomizeWindowHint);
        // None of the close, minimize/maximize or system-menu hints may be present, leaving no
        // title-bar way out of the window.
        QVERIFY(!(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(w.pos(), QPoint(200, 100));

        auto* clockLabel = Find<QLabel>(&w, "lblDateTime");
        QCOMPARE(clockLabel->text(), QString("data / ora"));
        QCOMPARE(clockLabel->font().pixelSize(), 27);
        QCOMPARE(clockLabel->font().family(), QString("Tahoma"));
        QVERIFY(!clockLabel->font().bold());
        QCOMPARE(Find<QLabel>(&w, "Label1")->text(), QString("BADGE"));
        QVERIFY(Find<QLabel>(&w, "Label1")->font().bold());
        auto* report = Find<QLabel>(&w, "lbl_report");
        QCOMPARE(report->text(), QString("TIMBRATRICE NON OPERATIVA\n\nCONTATTARE IL RESPONSABILE"));
        QCOMPARE(report->font().pixelSize(), 16);
        // The warning label starts hidden and both punch buttons disabled, until the first refresh
        // decides the state.
        QVERIFY(report->isHidden());
        // Eleven is the badge length limit that badgeFieldTakesOnlyDigits hits with a twelfth
        // digit.
        QCOMPARE(Find<QLineEdit>(&w, "edtCodDip")->maxLength(), 11);
        for (auto [name, text] : {std::pair{"btnEntra", "ENTRATA"}, std::pair{"btnEsce", "USCITA"}}) {
            auto* button = Find<QPushButton>(&w, name);
            QCOMPARE(button->text(), QString(text));
            QCOMPARE(button->font().pixelSize(), 24);
            QVERIFY(button->font().bold());
            QVERIFY(!button->isEnabled());
        }
        QVERIFY(Find<QGroupBox>(&w, "gbInfo")->isHidden());
        QCOMPARE(Find<QGroupBox>(&w, "gbInfo")->title(), QString("INFO"));
        QCOMPARE(Find<QLabel>(&w, "lblMAC")->text(), QString("mac address"));
        // All three status lights start 17 x 17 and red (255, 0, 0), matching the three flags
        // checked below as false.
        for (const char* name : {"imgConnect", "imgFile", "imgNetTime"}) {
            auto* light = Find<StatusIndicator>(&w, name);
            QCOMPARE(light->size(), QSize(17, 17));
            QCOMPARE(light->color(), QColor(255, 0, 0));
        }
        QVERIFY(!w.TimeOk && !w.ServerOk && !w.FileOk);

        auto* refresh = Find<QTimer>(&w, "refreshTime");
        // 60000 ms is one minute between refreshes, and the timer already runs before the window
        // is shown.
        QCOMPARE(refresh->interval(), 60000);
        QVERIFY(refresh->isActive());
        // ExportFTP is on by default.
        QCOMPARE(Find<QTimer>(&w, "timerExportFTP")->interval(), 21600000);
        QVERIFY(Find<QTimer>(&w, "timerExportFTP")->isActive());

        // Two spaces per level, in the form MenuTree produces.
        const QStringList expected = {"Timbrature", "  Apri", "  Esporta", "    File", "    FTP",
                                      "Opzioni",    "  Badge", "  Impostazioni",
                                      "Aiuto",      "  Info", "  Log", "  About..."};
        QCOMPARE(MenuTree(Find<QMenuBar>(&w, "MainMenu1")->actions()), expected);
        // QVERIFY2 puts the object name in the failure message, so a missing action is named.
        for (const char* name : {"Visualizza1", "Esporta1", "EsportaFile", "EsportaFTP", "Badge1", "Impostazioni1",
                                 "Info2", "Log1", "About1"})
            QVERIFY2(Find<QAction>(&w, name), name);
    }

    // One row per CheckBadge value, so the disabled start is checked with and without badge
    // checking.
    void buttonsStayDisabledUntilTheFirstEdit_data() {
        QTest::addColumn<bool>("checkBadge");
        QTest::newRow("CheckBadge off") << false;
        QTest::newRow("CheckBadge on") << true;
    }
    void buttonsStayDisabledUntilTheFirstEdit() {
        QFETCH(bool, checkBadge);
        // Only the off row writes a setting; the on row relies on CheckBadge being on by default,
        // as the CheckBadge case also asserts.
        if (!checkBadge) SaveSetting([](GlobalVar& g) { g.CheckBadge = false; });
        auto form = MakeForm();
        form->show();
        // Confirms the saved value reached the form before checking that the buttons are still
        // disabled under it.
        QCOMPARE(form->GlobalVar.CheckBadge, checkBadge);
        QVERIFY(!Find<QPushButton>(form.get(), "btnEntra")->isEnabled());
        QVERIFY(!Find<QPushButton>(form.get(), "btnEsce")->isEnabled());
    }

    void firstStartWritesSettingsAndOpensTheWizard() {
        // setup.ini is absent before and present after construction, so creating the window writes
        // it.
        QVERIFY(!std::filesystem::exists(SetupIni()));
        auto form = MakeForm();
        QVERIFY(std::filesystem::exists(SetupIni()));
        const std::string stored = ReadFileBytes(SetupIni());
        QVERIFY(stored.find("[Generale]") != std::string::npos);
        QVERIFY(stored.find("PrimoAvvio=$") != std::string::npos);
        QCOMPARE(form->GlobalVar.PathIni, SetupIni());
        // Autostart and crontab wait for the first paint.
        QCOMPARE(startup.calls, 0);
        QVERIFY(form->GlobalVar.PrimoAvvio);

        QWidget wizard;
        // Registering a plain widget as the wizard lets the case watch only its visibility.
        form->SetWizard(&wizard);
        form->show();
        QTRY_VERIFY(wizard.isVisible());  // FormShow runs after the first paint
        // Exactly these two calls, in this order, and only after the first paint.
        QCOMPARE(startup.applied, (std::vector<std::string>{"SetAutoRun(1)", "SetSendTasks(0)"}));
        // Showing an already visible window runs nothing.
        wizard.hide();
        form->show();
        // No FormShow is queued when the window was already visible.
        QVERIFY(!form->FormShowPending());
        QVERIFY(wizard.isHidden());
        // Coming back from hidden shows the wizard again while PrimoAvvio stays on.
        form->hide();
        form->show();
        // QTRY_VERIFY keeps processing events until the deferred FormShow runs or the default
        // timeout passes.
        QTRY_VERIFY(wizard.isVisible());

        // No close request ends the terminal: the window stays and ticks on.
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QVERIFY(Find<QTimer>(form.get(), "refreshTime")->isActive());
    }

    // Letters, spaces and punctuation are dropped and Return and Enter add nothing, so only 1, 2
    // and 3 stay.
    void badgeFieldTakesOnlyDigits() {
        auto form = MakeForm();
        form->show();
        auto* field = Find<QLineEdit>(form.get(), "edtCodDip");
        QTest::keyClicks(field, "12a B.,-;/ 3");
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
        QCOMPARE(field->text(), QString("123"));
        // insert() goes past key events; the whole insert is rejected, not only the "x", since the
        // text stays "123".
        field->insert("4x");  // pasting text with a non-digit
        QCOMPARE(field->text(), QString("123"));
        QTest::keyClicks(field, "45678901");
        QCOMPARE(field->text(), QString("12345678901"));
        // "12345678901" already has 11 digits, the maxLength, so the twelfth is not taken.
        QTest::keyClicks(field, "2");  // a 12th digit
        QCOMPARE(field->text(), QString("12345678901"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString("1234567890"));
    }

    // With CheckBadge off, any edit enables the buttons, even one that leaves the field empty, and
    // the lookup is never called.
    void withoutCheckBadgeAnyEditEnablesTheButtons() {
        SaveSetting([](GlobalVar& g) { g.CheckBadge = false; });
        auto form = MakeForm();
        form->show();
        auto* field = Find<QLineEdit>(form.get(), "edtCodDip");
        QTest::keyClicks(field, "7");
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
        QVERIFY(Find<QPushButton>(form.get(), "btnEntra")->isEnabled());
        QVERIFY(Find<QPushButton>(form.get(), "btnEsce")->isEnabled());
        QVERIFY(lookedUpPaths.empty());
    }

    void withCheckBadgeOnlyListedCodesEnableTheButtons() {
        knownBadges = {"123", "0042"};
        auto form = MakeForm();
        form->show();
        QVERIFY(form->GlobalVar.CheckBadge);
        auto* field = Find<QLineEdit>(form.get(), "edtCodDip");
        auto* entra = Find<QPushButton>(form.get(), "btnEntra");
        auto* esce = Find<QPushButton>(form.get(), "btnEsce");
        // Keys to type and the expected enabled state after them; '\b' means Backspace. Trace: "1"
        // and "12" are unknown, "123" is listed, "1234" is not, one Backspace gives "123" again,
        // three more leave "" and "0042" is listed.
        const std::pair<const char*, bool> steps[] = {
            {"1", false}, {"2", false}, {"3", true}, {"4", false}, {"\b", true}, {"\b\b\b", false},
            {"0042", true},
        };
        for (const auto& [keys, enabled] : steps) {
            for (const char* k = keys; *k; ++k) {
                if (*k == '\b') QTest::keyClick(field, Qt::Key_Backspace);
                else QTest::keyClick(field, *k);
            }
            // The failure message shows the field text, so the failing step can be told apart.
            QVERIFY2(entra->isEnabled() == enabled && esce->isEnabled() == enabled, qPrintable(field->text()));
        }
        // The lookup consults the file named by GlobalVar.PathBadge.
        QCOMPARE(lookedUpPaths.back(), form->GlobalVar.PathBadge);
        // A clear() from code disables the buttons too.
        field->clear();
        QVERIFY(!entra->isEnabled() && !esce->isEnabled());
    }

    // server and file hold the expected light state, operational whether the punch buttons show
    // instead of the warning.
    void refreshCycleFollowsTheMode_data() {
        QTest::addColumn<int>("modalita");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("server");  // "hidden", "green" or "red"
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("operational");
        // Rows by mode: 0 shows only the server light and needs it green; 1 shows both and needs
        // either; 2 shows only the file light and needs it green; 5 shows neither and is never
        // operational.
        QTest::newRow("Online, server answers") << 0 << true << false << "green" << "hidden" << true;
        QTest::newRow("Online, no server") << 0 << false << true << "red" << "hidden" << false;
        QTest::newRow("Semi Online, server only") << 1 << true << false << "green" << "red" << true;
        QTest::newRow("Semi Online, file only") << 1 << false << true << "red" << "green" << true;
        QTest::newRow("Semi Online, neither") << 1 << false << false << "red" << "red" << false;
        QTest::newRow("Offline, file writable") << 2 << false << true << "hidden" << "green" << true;
        QTest::newRow("Offline, file not writable") << 2 << true << false << "hidden" << "red" << false;
        QTest::newRow("unknown mode") << 5 << true << true << "hidden" << "hidden" << false;
    }
    void refreshCycleFollowsTheMode() {
        QFETCH(int, modalita);
        QFETCH(bool, reachable);
        QFETCH(bool, writable);
        QFETCH(QString, server);
        QFETCH(QString, file);
        QFETCH(bool, operational);

        auto form = MakeForm();
        MainWindow& w = *form;
        http.reachable = reachable;
        // Fields are set straight on a window that is not shown, and UpdateInfo runs at once,
        // without the timer.
        w.GlobalVar.Modalita = modalita;
        w.GlobalVar.Master = "http://master.example:8080";
        // A path inside a missing folder makes the transactions file impossible to write.
        w.GlobalVar.PathTrsn = writable ? env->tmp() + "/trsn.txt" : env->tmp() + "/missing/trsn.txt";
        const auto probesBefore = http.probed().size();
        w.UpdateInfo();

        // The time comes from the fixture's clock, so the label text and TimeOk are exact.
        QCOMPARE(Find<QLabel>(&w, "lblDateTime")->text(), QString("05/03/2024 08.07"));
        QVERIFY(w.TimeOk);
        // Maps a light to "hidden", "green" for (0, 255, 0), "red" for (255, 0, 0) or "other".
        auto state = [&w](const char* name) {
            auto* light = Find<StatusIndicator>(&w, name);
            if (light->isHidden()) return QString("hidden");
            return QString(light->color() == QColor(0, 255, 0) ? "green" : light->color() == QColor(255, 0, 0) ? "red" : "other");
        };
        QCOMPARE(state("imgConnect"), server);
        QCOMPARE(state("imgFile"), file);
        // A hidden light counts as OK: each flag is false only when its light is red.
        QCOMPARE(w.ServerOk, server != "red");
        QCOMPARE(w.FileOk, file != "red");
        const auto probes = http.probed();
        // A hidden server light means no probe at all; otherwise exactly one probe, of
        // GlobalVar.Master as given.
        if (server == "hidden") {
            QCOMPARE(probes.size(), probesBefore);
        } else {
            QCOMPARE(probes.size(), probesBefore + 1);
            QCOMPARE(probes.back(), std::string("http://master.example:8080"));
        }
        // Checking a writable file leaves it created on disk.
        if (writable && file != "hidden") QVERIFY(std::filesystem::exists(w.GlobalVar.PathTrsn));
        // The warning is hidden exactly when operational, and the ENTRATA button exactly when not.
        QCOMPARE(Find<QLabel>(&w, "lbl_report")->isHidden(), operational);
        QCOMPARE(Find<QPushButton>(&w, "btnEntra")->isHidden(), !operational);
    }

    // Drives UpdateStato with hand-set flags, without probing anything.
    void stateSwitchesBetweenButtonsAndWarning() {
        auto form = MakeForm();
        MainWindow& w = *form;
        w.show();
        QWidget* punchControls[] = {Find<QPushButton>(&w, "btnEntra"), Find<QPushButton>(&w, "btnEsce"),
                                    Find<QLabel>(&w, "Label1"), Find<QLineEdit>(&w, "edtCodDip")};
        auto* report = Find<QLabel>(&w, "lbl_report");
        struct Step {
            bool timeOk;
            int modalita;
            bool serverOk, fileOk;
            bool operational;
        };
        // Trace: mode 2 with FileOk works; TimeOk false blocks even with both flags on; mode 0
        // follows ServerOk and ignores FileOk; mode 1 works with FileOk alone.
        const Step steps[] = {{true, 2, false, true, true},
                              {false, 2, true, true, false},
                              {true, 0, true, false, true},
                              {true, 0, false, true, false},
                              {true, 1, false, true, true}};
        for (const Step& s : steps) {
            w.TimeOk = s.timeOk;
            w.GlobalVar.Modalita = s.modalita;
            w.ServerOk = s.serverOk;
            w.FileOk = s.fileOk;
            w.UpdateStato();
            QCOMPARE(VisibleIn(report, &w), !s.operational);
            for (QWidget* control : punchControls) QCOMPARE(VisibleIn(control, &w), s.operational);
            // When shown, the warning text is red (255, 0, 0).
            if (!s.operational) QCOMPARE(report->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        }
    }

    // A regular file where the data folder should be makes the write of setup.ini fail.
    void failedSaveAtCreationShowsTheErrorBoxAndStartGoesOn() {
        // The data folder is a regular file: setup.ini cannot be written.
        WriteFileBytes(env->dataHome() + "/Quorvel", "not a folder");
        auto form = MakeForm();
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Error),
                 QStringList{QString::fromStdString("Unable to write to " + SetupIni() + ".")});
        // One box only, the start-up calls are not made, and the window still gets its place and
        // can be shown.
        QCOMPARE(dialogs->shown.size(), std::size_t{1});
        QCOMPARE(startup.calls, 0);
        QCOMPARE(form->pos(), QPoint(200, 100));
        form->show();
        QVERIFY(form->isVisible());
    }

    void setupIniThatIsNoFileShowsTheErrorBoxNamingIt() {
        // Read as all defaults it would send the punches to the default host.
        MakeFolder(env->dataHome() + "/Quorvel");
        // The symlink to /dev/zero exists, but is not a regular file.
        fs::create_symlink("/dev/zero", SetupIni());
        auto form = MakeForm();
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Error),
                 QStringList{QString::fromStdString("Unable to read " + SetupIni() + ": not a file.")});
        QCOMPARE(startup.calls, 0);
        // The link is left as it was, not replaced by a written setup.ini.
        QVERIFY(fs::is_symlink(SetupIni()));
    }

    // Until a handler is installed, each error goes to the box with a period appended when
    // missing: "Socket Error # 10061" shows as "Socket Error # 10061.", while the first text
    // already ends with one and gets no second.
    void errorsGoToTheBoxUntilAHandlerIsInstalled() {
        Guarded(*errors, [] { throw std::runtime_error("Gi\xe0 fatto."); });
        Guarded(*errors, [] { throw HttpError("Socket Error # 10061"); });
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Error),
                 (QStringList{QString::fromUtf8("Già fatto."), "Socket Error # 10061."}));

        QStringList handled;
        // Once installed, the handler gets errors instead of the box, so the dialog count stays at
        // 2.
        errors->InstallHandler([&handled](const std::exception& e) { handled << e.what(); });
        Guarded(*errors, [] { throw std::runtime_error("later"); });
        QCOMPARE(handled, QStringList{"later"});
        QCOMPARE(dialogs->shown.size(), std::size_t{2});
        // Work of a window's creation that runs later still shows the box.
        errors->ShowErrorBox(std::runtime_error("Read error. Input/output error"));
        QCOMPARE(handled, QStringList{"later"});
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Error).last(), QString("Read error. Input/output error."));
    }

    // Showing the INFO panel makes the window taller at the same width; hiding it returns to the
    // exact earlier size.
    void infoPanelGrowsAndShrinksTheWindow() {
        auto form = MakeForm();
        form->show();
        // Lets the first layout settle before the reference size is taken.
        QCoreApplication::processEvents();
        const QSize small = form->size();
        // The window and its central layout settle in two posted layout passes.
        Find<QGroupBox>(form.get(), "gbInfo")->show();
        QTRY_VERIFY(form->height() > small.height());
        QCOMPARE(form->width(), small.width());
        Find<QGroupBox>(form.get(), "gbInfo")->hide();
        QTRY_COMPARE(form->size(), small);
    }

    // The folders Apri made so far, in the temporary folder.
    std::vector<std::string> ViewingFolders() const {
        // Only direct entries of the temporary folder whose names start with "quorvel-view-".
        std::vector<std::string> found;
        for (const std::string& name : FolderEntries(env->tmp()))
            if (name.starts_with("quorvel-view-")) found.push_back(env->tmp() + "/" + name);
        return found;
    }
    // symlink_status reads the entry itself without following a link, and masking with perms::all
    // drops the sticky, setuid and setgid bits.
    static fs::perms Mode(const std::string& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

    // With no transactions file Apri shows a message and opens nothing; each later use opens a new
    // copy in a new folder and removes the earlier one.
    void apriShowsAFreshCopyEachTime() {
        auto form = MakeForm();
        form->GlobalVar.PathTrsn = env->tmp() + "/transactions.txt";
        Trigger(form.get(), "Visualizza1");
        QCOMPARE(Messages(), QStringList{"Nessuna timbratura trovata"});
        QVERIFY(files.calls.empty());

        WriteFileBytes(form->GlobalVar.PathTrsn, "first\r\n");
        Trigger(form.get(), "Visualizza1");
        QCOMPARE(files.calls.size(), std::size_t{1});
        // Skips the first five characters of the recorded call to get the copy's path.
        const std::string first = files.calls.back().substr(5);
        QCOMPARE(ReadFileBytes(first), std::string("first\r\n"));
        WriteFileBytes(form->GlobalVar.PathTrsn, "first\r\nsecond\r\n");
        Trigger(form.get(), "Visualizza1");
        QCOMPARE(files.calls.size(), std::size_t{2});
        const std::string second = files.calls.back().substr(5);
        QCOMPARE(ReadFileBytes(second), std::string("first\r\nsecond\r\n"));
        // The earlier copy and its folder are gone; one folder is left.
        QVERIFY(!fs::exists(first));
        QCOMPARE(ViewingFolders(), std::vector<std::string>{fs::path(second).parent_path().string()});
        // Successful opens add no message: only the one from the empty start remains.
        QCOMPARE(Messages().size(), 1);

        // A failed sending left its lines in the sending file: they come first.
        const std::string sending = form->GlobalVar.PathTrsn + ".sending";
        // After the rename only the sending file holds lines, and the copy still has both of them.
        std::filesystem::rename(form->GlobalVar.PathTrsn, sending);
        Trigger(form.get(), "Visualizza1");
        QCOMPARE(files.calls.size(), std::size_t{3});
        QCOMPARE(ReadFileBytes(files.calls.back().substr(5)), std::string("first\r\nsecond\r\n"));
        WriteFileBytes(form->GlobalVar.PathTrsn, "third\r\n");
        Trigger(form.get(), "Visualizza1");
        QCOMPARE(files.calls.size(), std::size_t{4});
        // Sending-file lines come first, then the main file: first, second, third.
        QCOMPARE(ReadFileBytes(files.calls.back().substr(5)), std::string("first\r\nsecond\r\nthird\r\n"));
        QCOMPARE(Messages().size(), 1);
    }

    // On a PC shared by several people the copy is this user's alone, and
    // what another user put in the shared temporary folder is never opened.
    void apriKeepsTheCopyToThisUser() {
        const std::string tmp = env->tmp();
        // The sticky bit makes the folder behave like /tmp, where others may create entries.
        fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);  // as /tmp
        WriteFileBytes(tmp + "/transactions_tmp.txt", "20240101,080000,1,000,66666,00,0,1,X,mac\r\n");
        const std::string mine = MakeFolder(tmp + "/elsewhere");
        WriteFileBytes(mine + "/keep.txt", "kept");
        // A link named like a viewing folder, pointing to a folder of ours with a file in it.
        fs::create_directory_symlink(mine, tmp + "/quorvel-view-BBBBBB");
        // Only root can give a file to another user; as anyone else the
        // folder would be ours, and ours are removed.
        const std::string foreign = tmp + "/quorvel-view-AAAAAA";
        // The foreign folder and file are planted only when giving them to another user is
        // possible.
        if (RunningAsRoot()) {
            WriteFileBytes(MakeFolder(foreign) + "/transactions_tmp.txt", "forged\r\n");
            QVERIFY(GiveToOtherUser(tmp + "/transactions_tmp.txt"));
            QVERIFY(GiveToOtherUser(foreign));
        }
        auto form = MakeForm();
        // Clears what the creation showed, so the final check sees only boxes from Apri.
        dialogs->shown.clear();  // what the creation showed
        form->GlobalVar.PathTrsn = env->dataHome() + "/transactions.txt";
        WriteFileBytes(form->GlobalVar.PathTrsn, "20240305,080700,1,000,4711,00,0,1,T01,mac\r\n");

        // Two uses, each checked alike: the copy sits in a new "quorvel-view-" folder directly
        // inside the temporary folder, the folder is 0700, the copy 0600, and it holds the same
        // bytes as the transactions file.
        for (int use = 0; use < 2; ++use) {
            Trigger(form.get(), "Visualizza1");
            QCOMPARE(files.calls.size(), std::size_t(use + 1));
            const std::string copy = files.calls.back().substr(5);
            const std::string folder = fs::path(copy).parent_path().string();
            QCOMPARE(fs::path(folder).parent_path().string(), tmp);
            QVERIFY(fs::path(folder).filename().string().starts_with("quorvel-view-"));
            QCOMPARE(Mode(folder), fs::perms::owner_all);
            QCOMPARE(Mode(copy), fs::perms::owner_read | fs::perms::owner_write);
            QCOMPARE(ReadFileBytes(copy), ReadFileBytes(form->GlobalVar.PathTrsn));
        }
        // What others put there stays as it was, links are not followed.
        QCOMPARE(ReadFileBytes(tmp + "/transactions_tmp.txt"),
                 std::string("20240101,080000,1,000,66666,00,0,1,X,mac\r\n"));
        // The foreign file keeps its content.
        if (RunningAsRoot()) QCOMPARE(ReadFileBytes(foreign + "/transactions_tmp.txt"), std::string("forged\r\n"));
        // The file behind the link is still there, so the link was neither followed nor its target
        // emptied.
        QCOMPARE(ReadFileBytes(tmp + "/quorvel-view-BBBBBB/keep.txt"), std::string("kept"));
        QVERIFY(dialogs->shown.empty());
    }

    // A copy that cannot be made opens nothing: the error is shown and logged.
    void apriWithoutACopyOpensNothing() {
        auto form = MakeForm();
        dialogs->shown.clear();  // what the creation showed
        systemLog.lines.clear();
        form->GlobalVar.PathTrsn = env->dataHome() + "/transactions.txt";
        WriteFileBytes(form->GlobalVar.PathTrsn, "first\r\n");
        const std::string gone = env->root() + "/no-such-folder";
        // Copies go under TMPDIR, here a folder that does not exist, so the copy cannot be made.
        qputenv("TMPDIR", QByteArray::fromStdString(gone));
        Trigger(form.get(), "Visualizza1");
        QVERIFY(files.calls.empty());
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Error),
                 QStringList{QString::fromStdString("Unable to write to " + gone + "/.")});
        // The log line has a "viewing copy: " prefix and no period, unlike the box text.
        QCOMPARE(systemLog.lines, std::vector<std::string>{"viewing copy: Unable to write to " + gone + "/"});
    }

    void infoTogglesTheBoxAndLogDoesNothing() {
        auto form = MakeForm();
        form->show();
        auto* box = Find<QGroupBox>(form.get(), "gbInfo");
        // Info2 flips the INFO panel each time; Log1 shows no dialog, opens no file and leaves the
        // window shown.
        Trigger(form.get(), "Info2");
        QVERIFY(box->isVisible());
        Trigger(form.get(), "Info2");
        QVERIFY(!box->isVisible());
        const std::size_t shownBefore = dialogs->shown.size();
        Trigger(form.get(), "Log1");
        QCOMPARE(dialogs->shown.size(), shownBefore);
        QVERIFY(files.calls.empty() && form->isVisible());
    }

    void aboutStandsInForTheMainWindow() {
        installation.Company = "Ditta S.r.l.";
        installation.Street = "Via Roma 1";
        installation.Town = "47121 Forl\xEC";  // Windows-1252, as the installation settings hold it
        installation.Telephone = "+39 0543 000000";
        installation.Logo = QUORVEL_LOGO;
        auto form = MakeForm();
        // The About window gets the form as parent and is registered on it, so About1 shows it.
        AboutWindow about(installation, *errors, form.get());
        form->SetAboutWindow(&about);
        form->show();
        Trigger(form.get(), "About1");
        // About hides the main window and shows the About window at (200, 100) on a white
        // background.
        QVERIFY(!form->isVisible());
        QVERIFY(about.isVisible());
        QCOMPARE(about.windowTitle(), QString("Quorvel - About"));
        QCOMPARE(about.pos(), QPoint(200, 100));
        QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));
        const std::pair<const char*, QString> labels[] = {{"Label1", "Ditta S.r.l."},
                                                          {"Label2", "Via Roma 1"},
                                                          {"Label3", QString::fromUtf8("47121 Forlì")},
                                                          {"Label4", "+39 0543 000000"}};
        for (const auto& [name, text] : labels) {
            auto* label = Find<QLabel>(&about, name);
            QCOMPARE(label->text(), text);
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().family(), QString("Tahoma"));
            // Label1 is 20 px, the other three 13 px, all bold Tahoma.
            QCOMPARE(label->font().pixelSize(), QString(name) == "Label1" ? 20 : 13);
        }
        // The square logo, scaled in proportion into 193 x 121.
        const QPixmap logo = Find<QLabel>(&about, "imgLogo")->pixmap();
        // A square logo fitted into 193 x 121 is limited by the height, so both sides become 121.
        QCOMPARE(logo.size(), QSize(121, 121));

        // Closing brings the main window back; the place is kept at every showing.
        about.move(10, 10);
        // Closing shows the main window again, and the next About1 puts the window back at (200,
        // 100) after the move to (10, 10).
        about.close();
        QVERIFY(form->isVisible());
        QVERIFY(!about.isVisible());
        Trigger(form.get(), "About1");
        QCOMPARE(about.pos(), QPoint(200, 100));
    }

    // Unlike About, the export window opens with the main window still visible.
    void exportFileShowsTheExportWindowBesideTheMainWindow() {
        auto form = MakeForm();
        QWidget exportWindow;
        form->SetExportWindow(&exportWindow);
        form->show();
        Trigger(form.get(), "EsportaFile");
        QVERIFY(exportWindow.isVisible());
        QVERIFY(form->isVisible());
    }

    void networkWorkerReturnsRethrowsAndRunsOneAtATime() {
        // Run returns the operation's result, rethrows its exception to the caller, and is no
        // longer busy afterwards.
        QCOMPARE(network.Run([] { return 41 + 1; }), 42);
        QVERIFY_THROWS_EXCEPTION(HttpError, network.Run([]() -> bool { throw HttpError("down"); }));
        QVERIFY(!network.Busy());

        // A refresh tick that comes while an operation runs is skipped, and a
        // second operation is refused.
        auto form = MakeForm();
        const auto probesBefore = http.probed().size();
        std::promise<void> tickDone;
        bool secondRefused = false;
        int deferredRuns = 0;
        bool deferredRanWhileBusy = false;
        // The zero-delay lambda runs on the test thread while the Run call below waits on its
        // future, so it runs only if Run keeps events processing during the operation.
        QTimer::singleShot(0, form.get(), [&] {
            // A tick while busy is skipped: the clock label keeps its initial text and no probe is
            // made.
            form->refreshTimeTimer();
            // Queued while busy; expected to run once, after the current operation and when no
            // longer busy.
            network.RunAfterCurrent([&] {
                ++deferredRuns;
                deferredRanWhileBusy = network.Busy();
            });
            try {
                // A second Run during the first throws std::logic_error.
                network.Run([] {});
            } catch (const std::logic_error&) {
                secondRefused = true;
            }
            tickDone.set_value();
        });
        // The operation blocks until the tick lambda has set the promise.
        network.Run([future = tickDone.get_future()] { future.wait(); });
        QVERIFY(secondRefused);
        QCOMPARE(Find<QLabel>(form.get(), "lblDateTime")->text(), QString("data / ora"));
        QCOMPARE(http.probed().size(), probesBefore);
        // Work deferred during the operation runs once, right after it.
        QCOMPARE(deferredRuns, 0);
        QTRY_COMPARE(deferredRuns, 1);
        QVERIFY(!deferredRanWhileBusy);
    }
};

// QTEST_MAIN supplies main() with an application object, and the moc include builds the Q_OBJECT
// code of this class.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
