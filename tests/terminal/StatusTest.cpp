// The terminal's status for monitoring tools: the status file, the wait
// after wrong area passwords, `quorvel-config status` through the real
// command (its three outputs read by real parsers), and the real terminal
// recording a failed and then a successful sending.
#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "WindowFakes.h"

#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "platform/RunProgram.h"
#include "platform/SystemLog.h"
#include "punchfiles/StatusReport.h"
#include "punchfiles/TerminalStatus.h"
#include "punchfiles/TransactionsFile.h"
#include "terminal/AreaPasswordWait.h"
#include "terminal/StatusRecorder.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A punch line of the moment `secondsAgo` before now (local time, as the terminal writes it).
std::string PunchLineAgo(std::int64_t secondsAgo) {
    // Subtracting from the current time and formatting with localtime_r gives a stamp whose age,
    // as the status command measures it, comes out near secondsAgo; for example, 5400 becomes the
    // "1h 30m old" expected in the cases below.
    const std::time_t t = std::time(nullptr) - secondsAgo;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    // The format produces 15 characters such as "20240101,083000", which fits easily in the
    // 32-byte buffer.
    std::strftime(text, sizeof text, "%Y%m%d,%H%M%S", &local);
    // Every field after the timestamp is the same on each line, so lines differ only by their
    // time. The CRLF ending lets several lines be joined into one transactions file.
    return std::string(text) + ",1,000,4711,00,0,1,T01,00-1A-2B-3C-4D-5E\r\n";
}

// Runs the configuration tool whose path the build gives as QUORVEL_CONFIG_TOOL, with args after
// it. input becomes its standard input, which is how the FTP password is passed when its value is
// "-".
ProgramResult Config(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv{QUORVEL_CONFIG_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, input);
}

// env_ is a member, so it is constructed before the constructor body runs. The body's
// GetUserDataDir call therefore comes after the hermetic environment exists.
class StatusTest : public ::testing::Test {
protected:
    // Each test starts from a settings file with the wizard marked finished, FTP export on and the
    // transactions path inside the test folder. The status command then looks for undelivered
    // punches in trsn_.
    StatusTest() {
        folder_ = GetUserDataDir();
        setupIni_ = folder_ + "/setup.ini";
        trsn_ = folder_ + "/transactions.txt";
        SettingsFile ini(setupIni_);
        ini.WriteInteger("Generale", "Modalita", 2);
        ini.WriteBool("Generale", "PrimoAvvio", false);
        ini.WriteBool("FTP", "ExportFTP", true);
        ini.WriteString("FILE", "PathTrsn", trsn_);
        ini.UpdateFile();
    }
    // Rewrites Modalita in the fixture's settings file; the online-mode test uses it to switch to
    // 0.
    void SetMode(int mode) {
        SettingsFile ini(setupIni_);
        ini.WriteInteger("Generale", "Modalita", mode);
        ini.UpdateFile();
    }
    // Writes the status text straight to the status path without UpdateTerminalStatus. Each case
    // therefore decides the whole file, including which fields are absent.
    void WriteStatus(const TerminalStatus& status) { WriteFileBytes(StatusFilePath(folder_), StatusFileText(status)); }

    HermeticEnv env_;
    std::string folder_, setupIni_, trsn_;
};

}  // namespace

// Round trip through UpdateTerminalStatus and ReadTerminalStatus: sanitising, merging of
// successive updates, file mode, and the running check.
TEST(TerminalStatusFile, KeepsEveryFactPrivatelyAndOneLineEach) {
    HermeticEnv env;
    const std::string path = StatusFilePath(GetUserDataDir());
    // With no file, the read still yields a status, with every time at zero; the dereference
    // depends on that.
    EXPECT_EQ(ReadTerminalStatus(path)->lastSendingSuccess, 0);  // no file yet: nothing

    std::string why;
    ASSERT_TRUE(UpdateTerminalStatus(
        path,
        [](TerminalStatus& s) {
            s.lastSendingFailure = 1700000000;
            // The read below expects "530 Login  sending.success=1 [2K": CR, LF and the escape
            // byte each become a space. The embedded "sending.success=1" therefore stays inside
            // the reason and never starts a line of its own.
            s.lastSendingFailureReason = "530 Login\r\nsending.success=1\x1b[2K";  // a server's words
            s.lastSendingFailureKind = FtpFailure::Login;
            s.timeServerReading = {1700000100, false, "timed out"};
            s.badgeArea = {6, 1700000200};
            s.terminalPid = 42;
            s.terminalStart = 4242;
        },
        why))
        << why;
    // This update sets only onlineExchange, yet the read finds the first update's fields intact.
    // Each update therefore starts from what the file already holds.
    ASSERT_TRUE(UpdateTerminalStatus(
        path,
        [](TerminalStatus& s) {
            s.onlineExchange = {1700000300, true, ""};
        },
        why));

    const auto read = ReadTerminalStatus(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lastSendingSuccess, 0);  // the reason could not forge it
    EXPECT_EQ(read->lastSendingFailure, 1700000000);
    EXPECT_EQ(read->lastSendingFailureReason, "530 Login  sending.success=1 [2K");
    EXPECT_EQ(read->lastSendingFailureKind, FtpFailure::Login);
    EXPECT_EQ(read->timeServerReading.reason, "timed out");
    EXPECT_FALSE(read->timeServerReading.ok);
    EXPECT_TRUE(read->onlineExchange.ok);
    EXPECT_EQ(read->badgeArea, (AreaAttempts{6, 1700000200}));
    // settingsArea was never set, so it reads back equal to a default AreaAttempts.
    EXPECT_EQ(read->settingsArea, AreaAttempts{});
    EXPECT_EQ(read->terminalStart, 4242u);
    // Only the owner may read or write the file: 0600 after masking the permission bits.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Something at the path that is not a regular file cannot be read, and
    // a running process is told from a reused id by its start time.
    fs::remove(path);
    // A directory now sits at the status path, so ReadTerminalStatus returns an empty optional
    // instead of a zeroed status.
    fs::create_directory(path);
    EXPECT_FALSE(ReadTerminalStatus(path));
    TerminalStatus self;
    self.terminalPid = ::getpid();
    self.terminalStart = ProcessStartTime(::getpid());
    EXPECT_NE(self.terminalStart, 0u);
    EXPECT_TRUE(IsTerminalRunning(self));
    // A start time off by one second makes the same pid count as another process, so
    // IsTerminalRunning turns false.
    self.terminalStart += 1;
    EXPECT_FALSE(IsTerminalRunning(self));
}

TEST(StatusRecorder, RecordsOffTheCallersThreadAndLogsWhatItCannotWrite) {
    HermeticEnv env;
    const std::string path = StatusFilePath(GetUserDataDir());
    RecordingSystemLog log;
    {
        // The third argument is the recorder's clock, fixed at 1700000000. Every recorded time
        // then equals it, so lastSendingSuccess can be compared exactly.
        StatusRecorder recorder(path, log, [] { return std::int64_t{1700000000}; });
        recorder.SendingFailed("Login denied", FtpFailure::Login);
        recorder.TimeServerReading(true, "");
        recorder.AreaAttemptsNow(ProtectedAreaName::Settings, {5, 1700000000});
        recorder.TerminalRunning(true);
        // Recording happens off the caller's thread, so Flush is needed before reading. Once it
        // returns true, the pid from TerminalRunning(true) is in the file.
        ASSERT_TRUE(recorder.Flush());
        EXPECT_EQ(ReadTerminalStatus(path)->terminalPid, ::getpid());
        recorder.SendingSucceeded();
        recorder.TerminalRunning(false);
    }  // the destructor writes what waits
    const auto read = ReadTerminalStatus(path);
    // The later success is stored while the earlier failure reason is kept, so a success does not
    // erase the last failure.
    EXPECT_EQ(read->lastSendingSuccess, 1700000000);
    EXPECT_EQ(read->lastSendingFailureReason, "Login denied");
    EXPECT_EQ(read->settingsArea.failures, 5);
    EXPECT_EQ(read->terminalPid, 0);
    // Every write succeeded, so the recorder logged nothing.
    EXPECT_TRUE(log.lines.empty());

    // The next start reads what the last one left.
    EXPECT_EQ(StatusRecorder(path, log).AtStart().settingsArea.failures, 5);

    // A status file that cannot be replaced never stops anything: one line in the log.
    fs::remove(path);
    // A directory at the path makes the write fail. The recorder must log one line naming the path
    // and neither throw nor stop.
    fs::create_directory(path);
    {
        StatusRecorder recorder(path, log);
        recorder.SendingSucceeded();
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "status file: Unable to write to " + path);
}

TEST(AreaPasswordWait, FiveFreeTriesThenAGrowingWaitOfAtMostFiveMinutes) {
    const struct {
        int failures;
        std::int64_t wait;
    } waits[] = {{0, 0}, {4, 0}, {5, 30}, {6, 60}, {7, 120}, {8, 240}, {9, 300}, {40, 300}};
    for (const auto& w : waits) EXPECT_EQ(AreaWaitSeconds(w.failures), w.wait) << w.failures;

    const std::int64_t t = 1700000000;
    // The time left is the wait minus the time elapsed since the last failure: 30 - 10 = 20, and
    // after 30 s nothing is left.
    EXPECT_EQ(AreaWaitLeft({5, t}, t + 10), 20);
    EXPECT_EQ(AreaWaitLeft({5, t}, t + 30), 0);
    // Here now is a day before the last failure, so elapsed time is negative; the result is
    // clamped to the full 300.
    EXPECT_EQ(AreaWaitLeft({9, t}, t - 86400), 300);  // a clock set back waits no longer than the wait
    // A right password clears the count. A wrong one adds one failure and stamps the time of that
    // try.
    EXPECT_EQ(AfterAreaTry({7, t}, true, t + 500), AreaAttempts{});
    EXPECT_EQ(AfterAreaTry({7, t}, false, t + 500), (AreaAttempts{8, t + 500}));

    // The Italian text picks singular or plural and splits minutes from seconds: 61 gives "1
    // minuto e 1 secondo", and 300 gives "5 minuti" with no seconds part.
    EXPECT_EQ(AreaWaitMessage(30), "Troppe password errate: riprovare tra 30 secondi.");
    EXPECT_EQ(AreaWaitMessage(1), "Troppe password errate: riprovare tra 1 secondo.");
    EXPECT_EQ(AreaWaitMessage(61), "Troppe password errate: riprovare tra 1 minuto e 1 secondo.");
    EXPECT_EQ(AreaWaitMessage(300), "Troppe password errate: riprovare tra 5 minuti.");
}

// The states a monitoring tool meets, through the real command: exit status,
// the summary line by the plugin conventions and its performance data.
TEST_F(StatusTest, TheCommandJudgesEachStateByThePluginConventions) {
    // now is read once. Each status copies an earlier one and changes only the fields set after
    // the copy.
    const std::int64_t now = std::time(nullptr);
    TerminalStatus delivered;
    delivered.lastSendingSuccess = now - 600;
    TerminalStatus loginRefused = delivered;
    loginRefused.lastSendingFailure = now - 60;
    loginRefused.lastSendingFailureReason = "Authentication failed.";
    loginRefused.lastSendingFailureKind = FtpFailure::Login;
    TerminalStatus certificate = loginRefused;
    certificate.lastSendingFailureReason = "SSL certificate problem: certificate has expired";
    certificate.lastSendingFailureKind = FtpFailure::Certificate;
    TerminalStatus unreachable = loginRefused;
    unreachable.lastSendingFailureReason = "Failed to connect to 127.0.0.1 port 21";
    unreachable.lastSendingFailureKind = FtpFailure::Other;
    TerminalStatus running = delivered;
    running.terminalPid = ::getpid();
    // The test's own pid and real start time, so the status file names a process that is truly
    // alive.
    running.terminalStart = ProcessStartTime(::getpid());

    struct Case {
        const char* name;
        std::optional<TerminalStatus> status;  // none: no status file yet
        std::vector<std::int64_t> punchAges;   // undelivered punches, oldest first
        std::vector<std::string> options;
        int exitCode;
        std::string summaryStart;
        std::string perfData;  // in what follows "|"; empty: not checked
    };
    // By the perfdata, the default thresholds are 25200 s (7h) and 90000 s (25h). 8h is over 7h,
    // so exit 1 WARNING; 26h is over 25h, so exit 2 CRITICAL. "30m" becomes 1800, a bare "3600"
    // counts as seconds, and the 5400 s punch exceeds it. A login or certificate failure is
    // CRITICAL by itself, while an "Other" failure is only appended to an OK line.
    const Case cases[] = {
        {"nothing yet",
         std::nullopt,
         {},
         {},
         0,
         "QUORVEL OK - 0 punches undelivered",
         "pending=0;;;0 oldest_age=0s;25200;90000;0"},
        {"all delivered",
         delivered,
         {},
         {},
         0,
         "QUORVEL OK - 0 punches undelivered",
         "pending=0;;;0 oldest_age=0s;25200;90000;0 last_success_age="},
        {"pending under the warning age",
         delivered,
         {5400, 60},
         {},
         0,
         "QUORVEL OK - 2 punches undelivered, the oldest 1h 30m old",
         "pending=2;;;0 oldest_age=54"},
        {"pending over the warning age",
         delivered,
         {8 * 3600},
         {},
         1,
         "QUORVEL WARNING - 1 punch undelivered, the oldest 8h 0m old",
         ""},
        {"pending over the critical age",
         delivered,
         {26 * 3600, 3600},
         {},
         2,
         "QUORVEL CRITICAL - 2 punches undelivered, the oldest 1d 2h old",
         ""},
        {"thresholds given",
         delivered,
         {5400},
         {"--warning", "1h", "--critical", "2h"},
         1,
         "QUORVEL WARNING - 1 punch undelivered",
         "s;3600;7200;0"},
        {"thresholds given, over critical",
         delivered,
         {5400},
         {"--warning", "30m", "--critical", "3600"},
         2,
         "QUORVEL CRITICAL - 1 punch",
         "s;1800;3600;0"},
        {"last sending refused the login",
         loginRefused,
         {120},
         {},
         2,
         "QUORVEL CRITICAL - last sending failed (login): Authentication failed.; 1 punch undelivered",
         ""},
        {"last sending failed on a certificate",
         certificate,
         {},
         {},
         2,
         "QUORVEL CRITICAL - last sending failed (certificate): SSL certificate problem: certificate has expired",
         ""},
        {"a server down waits for the ages",
         unreachable,
         {120},
         {},
         0,
         "QUORVEL OK - 1 punch undelivered, the oldest 2m old; last sending failed: Failed to connect",
         ""},
        {"running terminal", running, {}, {}, 0, "QUORVEL OK - 0 punches undelivered", ""},
    };
    // Each case first removes the status and transactions files, so nothing carries over from the
    // previous case.
    for (const Case& c : cases) {
        fs::remove(StatusFilePath(folder_));
        if (c.status) WriteStatus(*c.status);
        std::string lines;
        for (std::int64_t age : c.punchAges) lines += PunchLineAgo(age);
        fs::remove(trsn_);
        // With no punch ages no file is written, so those cases also cover a missing transactions
        // file.
        if (!lines.empty()) WriteFileBytes(trsn_, lines);

        std::vector<std::string> args{"status"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult r = Config(args);
        EXPECT_EQ(r.exitStatus, c.exitCode) << c.name << "\n" << r.out << r.err;
        // rfind with position 0 only matches at the start, so this checks that the output begins
        // with summaryStart.
        EXPECT_EQ(r.out.rfind(c.summaryStart, 0), 0u) << c.name << "\n" << r.out;
        const std::string first = r.out.substr(0, r.out.find('\n'));
        // The separator before the performance data must be on the summary line even in cases
        // whose perfdata is not checked.
        ASSERT_NE(first.find(" | "), std::string::npos) << c.name << first;
        if (!c.perfData.empty()) {
            EXPECT_NE(first.substr(first.find(" | ") + 3).find(c.perfData), std::string::npos) << c.name << "\n"
                                                                                               << first;
        }
        // Only the "running terminal" case has a non-zero pid, and it is the only one expected to
        // report "yes".
        const bool running = c.status && c.status->terminalPid != 0;
        EXPECT_NE(r.out.find(std::string("\nterminal running: ") + (running ? "yes" : "no") + "\n"), std::string::npos)
            << c.name << r.out;
        // QUORVEL_VERSION is a string literal joined to the surrounding literals at compile time.
        EXPECT_NE(r.out.find("\nversion: " QUORVEL_VERSION "\n"), std::string::npos) << c.name;
    }
}

TEST_F(StatusTest, OnlineModeHasNoFileAndIsJudgedByItsOnlineExchanges) {
    SetMode(0);
    WriteFileBytes(trsn_, PunchLineAgo(30 * 3600));  // left from another mode: not this mode's concern
    TerminalStatus status;
    // A success 60 s ago is reported as "1m ago"; the 30-hour-old punch is not counted in this
    // mode.
    status.onlineExchange = {std::time(nullptr) - 60, true, ""};
    WriteStatus(status);
    ProgramResult r = Config({"status"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.out.rfind("QUORVEL OK - Online mode, no file to deliver; last online exchange 1m ago succeeded", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("\nmode: Online (no file to deliver)\n"), std::string::npos) << r.out;

    // The same age but failed is enough for CRITICAL, exit 2; the failure's reason is quoted in
    // the summary.
    status.onlineExchange = {std::time(nullptr) - 60, false, "HTTP request failed: Connection refused"};
    WriteStatus(status);
    r = Config({"status"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out.rfind("QUORVEL CRITICAL - last online exchange failed: HTTP request failed: Connection refused", 0),
              0u)
        << r.out;
}

// A terminal left on the first-run wizard takes no punch at all.
TEST_F(StatusTest, ATerminalLeftOnTheWizardIsAWarning) {
    // The wizard flag alone gives exit 1, even with no punch pending.
    SettingsFile ini(setupIni_);
    ini.WriteBool("Generale", "PrimoAvvio", true);
    ini.UpdateFile();
    const ProgramResult r = Config({"status"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out.rfind("QUORVEL WARNING - the first-run wizard has not been finished; 0 punches undelivered", 0), 0u)
        << r.out;
}

// Exit 3, UNKNOWN, is expected for a missing settings file, a bad age, a warning above critical,
// and two output formats at once.
TEST_F(StatusTest, WhatCannotBeJudgedIsUnknown) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string summaryStart;
    } cases[] = {
        {"no settings file",
         {"--file", folder_ + "/missing/setup.ini", "status"},
         "QUORVEL UNKNOWN - no settings file "},
        {"an age that is none", {"status", "--warning", "soon"}, "QUORVEL UNKNOWN - not an age: soon"},
        {"warning beyond critical",
         {"status", "--warning", "2d", "--critical", "1d"},
         "QUORVEL UNKNOWN - the --warning"},
        {"two outputs", {"status", "--json", "--prometheus"}, "QUORVEL UNKNOWN - usage: "},
    };
    for (const auto& c : cases) {
        const ProgramResult r = Config(c.args);
        EXPECT_EQ(r.exitStatus, 3) << c.name << r.out << r.err;
        EXPECT_EQ(r.out.rfind(c.summaryStart, 0), 0u) << c.name << "\n" << r.out;
    }
    // The missing settings folder was not created by the check.
    EXPECT_FALSE(fs::exists(folder_ + "/missing"));  // a check creates nothing
    // A missing status file counts as "nothing yet", but a directory at that path cannot be read
    // and gives UNKNOWN.
    fs::create_directory(StatusFilePath(folder_));
    const ProgramResult r = Config({"status"});
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.out.rfind("QUORVEL UNKNOWN - cannot read the status file ", 0), 0u) << r.out;
}

// The JSON and Prometheus outputs, read by the parsers the tools use.
TEST_F(StatusTest, JsonAndPrometheusOutputsParse) {
    // The failure is 100 s newer than the success, so the last sending counts as failed; its Login
    // kind makes the state CRITICAL.
    TerminalStatus status;
    status.lastSendingSuccess = 1700000000;
    status.lastSendingFailure = 1700000100;
    status.lastSendingFailureReason = "Login \"refused\" \\ \x80";  // quotes, a backslash, Windows-1252
    status.lastSendingFailureKind = FtpFailure::Login;
    WriteStatus(status);
    // Two punches, 3600 s and 60 s old. The oldest age is only checked to be at least 3600,
    // because seconds pass while the test runs.
    WriteFileBytes(trsn_, PunchLineAgo(3600) + PunchLineAgo(60));

    const ProgramResult json = Config({"status", "--json"});
    // The process exits 0 with JSON output; the judged state goes into the status and exit_code
    // fields instead.
    EXPECT_EQ(json.exitStatus, 0);
    const std::string jsonFile = GetTempDirectory() + "status.json";
    WriteFileBytes(jsonFile, json.out);
    const ProgramResult parsed =
        RunProgram({"/usr/bin/python3", "-c",
                    "import json, sys\n"
                    "d = json.load(open(sys.argv[1]))\n"
                    "print(d['status'], d['exit_code'], d['undelivered_punches'], d['last_sending_success'],\n"
                    "      d['last_failed_sending_kind'], d['last_failed_sending_reason'], d['mode'],\n"
                    "      d['last_online_exchange_timestamp'], d['oldest_undelivered_punch_age_seconds'] >= 3600)\n",
                    jsonFile},
                   "");
    EXPECT_EQ(parsed.exitStatus, 0) << parsed.err << json.out;
    // The expected values are CRITICAL with code 2, two punches, success false, mode Offline under
    // the fixture's settings, and a null online-exchange time. The reason arrives as valid UTF-8,
    // with the Windows-1252 byte appearing as the three bytes shown.
    EXPECT_EQ(parsed.out, "CRITICAL 2 2 False login Login \"refused\" \\ \xE2\x82\xAC Offline None True\n") << json.out;
    // json.tool must also accept the file as valid JSON.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-m", "json.tool", jsonFile}, "").exitStatus, 0);

    const ProgramResult prom = Config({"status", "--prometheus"});
    EXPECT_EQ(prom.exitStatus, 0);
    // The oldest-punch timestamp depends on the clock, so the script prints 'time' for it; every
    // other value is printed as an integer.
    const ProgramResult samples =
        RunProgram({"/usr/bin/python3", "-c",
                    "import sys\n"
                    "from prometheus_client.parser import text_string_to_metric_families\n"
                    "for family in text_string_to_metric_families(sys.stdin.read()):\n"
                    "    for s in family.samples:\n"
                    "        print(family.type, s.name, sorted(s.labels.items()), int(s.value) if s.name != "
                    "'quorvel_oldest_undelivered_punch_timestamp_seconds' else 'time')\n"},
                   prom.out);
    EXPECT_EQ(samples.exitStatus, 0) << samples.err << prom.out;
    // Every family is a gauge without labels, except info, which carries mode and version labels
    // and the value 1.
    EXPECT_EQ(samples.out,
              "gauge quorvel_undelivered_punches [] 2\n"
              "gauge quorvel_oldest_undelivered_punch_timestamp_seconds [] time\n"
              "gauge quorvel_last_successful_sending_timestamp_seconds [] 1700000000\n"
              "gauge quorvel_last_sending_success [] 0\n"
              "gauge quorvel_terminal_running [] 0\n"
              "gauge quorvel_info [('mode', 'Offline'), ('version', '" QUORVEL_VERSION "')] 1\n")
        << prom.out;
    // The exposition must also carry HELP lines, which the parser does not print.
    EXPECT_NE(prom.out.find("# HELP quorvel_undelivered_punches "), std::string::npos);
}

// As an administrator meets it: the real terminal (its windowless start, as
// cron runs it) meets an FTP server that refuses its login, and the status
// says CRITICAL with the reason; the password mended, the next sending
// turns it OK.
TEST_F(StatusTest, TheRealTerminalReportsAFailedThenASuccessfulSending) {
    const std::string root = GetTempDirectory();
    MakeFolder(root + "ftp/in");
    // The server accepts user "clock" with password "right"; files are to land in ftp/in.
    LocalFtpServer server(root + "ftp", root + "ftp.log", "clock", "right");
    for (const auto& [section, key, value] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"FTP", "Host", "127.0.0.1"},
                                                                        {"FTP", "Port", std::to_string(server.port())},
                                                                        {"FTP", "Username", "clock"},
                                                                        {"FTP", "Dir", "in"},
                                                                        {"FTP", "Timeout", "10"},
                                                                        {"Generale", "Seriale", "T01"}})
        ASSERT_EQ(Config({"set", section, key, value}).exitStatus, 0);
    // With "-" as the value the tool reads the password from standard input. It is deliberately
    // wrong here so the first sending fails at login.
    ASSERT_EQ(Config({"set", "FTP", "Password", "-"}, "wrong\n").exitStatus, 0);
    WriteFileBytes(trsn_, PunchLineAgo(120));
    // env -u removes the display variables, so the terminal takes its windowless path.
    const std::vector<std::string> terminal{"/usr/bin/env",    "-u", "DISPLAY",         "-u",
                                            "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUORVEL_PROGRAM};

    // The failed sending makes the terminal exit 1. The status then reports the login failure and
    // the punch still pending.
    EXPECT_EQ(RunProgram(terminal, "").exitStatus, 1);
    ProgramResult status = Config({"status"});
    EXPECT_EQ(status.exitStatus, 2) << status.out;
    EXPECT_EQ(status.out.rfind("QUORVEL CRITICAL - last sending failed (login): ", 0), 0u) << status.out;
    EXPECT_NE(status.out.find("1 punch undelivered"), std::string::npos) << status.out;

    // With the right password the next run must deliver the punch and exit 0.
    ASSERT_EQ(Config({"set", "FTP", "Password", "-"}, "right\n").exitStatus, 0);
    const ProgramResult sent = RunProgram(terminal, "");
    EXPECT_EQ(sent.exitStatus, 0) << sent.err;
    status = Config({"status"});
    EXPECT_EQ(status.exitStatus, 0) << status.out;
    // After delivery nothing is pending and the transactions file holds no undelivered punch.
    EXPECT_EQ(status.out.rfind("QUORVEL OK - 0 punches undelivered | pending=0;;;0", 0), 0u) << status.out;
    EXPECT_FALSE(HasUndeliveredTrsn(trsn_));
    const ProgramResult prom = Config({"status", "--prometheus"});
    // The last-sending gauge is now 1, as the success is newer than the earlier failure.
    EXPECT_NE(prom.out.find("\nquorvel_last_sending_success 1\n"), std::string::npos) << prom.out;
}
