// The system log seam: what a failure line looks like, where tests' lines
// go, and which sendings leave one.
#include "platform/SystemLog.h"

#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "WindowFakes.h"

#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "terminal/StartWithoutWindow.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

TEST(LogFailure, OneUtf8LinePerFailure) {
    struct Case {
        const char* name;
        std::string operation, error, expected;
    };
    const Case cases[] = {
        {"plain", "six-hourly FTP sending", "530 Login incorrect.", "six-hourly FTP sending: 530 Login incorrect."},
        {"line breaks and tabs become blanks", "op", "first\r\nsecond\tthird", "op: first  second third"},
        {"Windows-1252 text goes out as UTF-8", "op", "Gi\xE0 \x80", "op: Gi\xC3\xA0 \xE2\x82\xAC"},
        {"a long error is cut", "op", std::string(5000, 'x'), "op: " + std::string(kMaxLoggedErrorBytes, 'x')},
        // ESC, BEL, backspace, DEL and the undefined 1252 bytes that stand for C1 controls (OSC, DCS).
        {"terminal controls become blanks", "op",
         "a\x1b]0;x\x07\x08\x7F\x9D"
         "b\x90"
         "c\x81",
         "op: a ]0;x    b c "},
    };
    for (const Case& c : cases) {
        RecordingSystemLog log;
        LogFailure(log, c.operation, c.error);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.expected}) << c.name;
    }
}

TEST(MakeSystemLog, AProgramUnderTestLogsIntoItsFile) {
    // HermeticEnv names the file; the real syslog is never reached from here.
    const char* file = std::getenv("QUORVEL_SYSLOG_FILE");
    ASSERT_TRUE(file && *file);
    const auto log = MakeSystemLog();
    LogFailure(*log, "op", "one");
    LogFailure(*log, "op", "two");
    EXPECT_EQ(ReadFileBytes(file), "op: one\nop: two\n");
}

TEST(SendAndLogFailure, LogsErrorsAndRefusalsWithSomethingToSend) {
    const std::string trsn = GetTempDirectory() + "transactions.txt";
    RecordingSystemLog log;
    const auto send = [&](const std::function<bool()>& body) { return SendAndLogFailure(body, trsn, log, "op"); };

    EXPECT_TRUE(send([] { return true; }));
    EXPECT_FALSE(send([] { return false; }));  // no file: nothing to send, nothing to say
    EXPECT_TRUE(log.lines.empty());

    WriteFileBytes(trsn, "line\r\n");
    EXPECT_FALSE(send([] { return false; }));
    EXPECT_THROW(send([]() -> bool { throw std::runtime_error("Connection refused"); }), std::runtime_error);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"op: not sent: no backup copy of " + trsn, "op: Connection refused"}));
}

// The windowless start writes a failure to standard error, where a person at
// a terminal reads it: a hostile FTP server's reply must not get to move the
// cursor, rewrite the line or set the window title there.
TEST(SendWithoutWindow, WritesTheServersReplyWithoutItsControlCharacters) {
    const std::string root = GetTempDirectory();
    LocalFtpServer server(MakeFolder(root + "ftp-home"), root + "ftp.log", "clock", "secret",
                          {"--refuse-login", "Login refused\x1b]0;owned\x07\x1b[1m\x08\x08\rall fine"});
    GlobalVar g;
    LoadGlobalVar(g, InstallationSettings{});
    g.ExportFTP = true;
    g.Host = "127.0.0.1";
    g.Port = server.port();
    g.Username = "clock";
    g.Password = "secret";
    g.Timeout = 10;
    NoStartup none;
    SaveGlobalVar(g, none);
    WriteFileBytes(g.PathTrsn, "20261214,080709,1,000,42,00,0,1,000123,00-1A-2B-3C-4D-5E\r\n");

    std::ostringstream err;
    RecordingSystemLog log;
    EXPECT_EQ(SendWithoutWindow([] { return InstallationSettings{}; }, SystemClock(), err, log), 1);
    EXPECT_EQ(err.str(), "Quorvel: Login refused ]0;owned  [1m   all fine\n");
    EXPECT_EQ(log.lines, std::vector<std::string>{"scheduled FTP sending: Login refused ]0;owned  [1m   all fine"});
}

// A refused installation value is quoted in its report: a hand-edited
// installation.ini must not get to rewrite the line on the terminal.
TEST(ReportRefusedSettings, WritesValuesWithoutTheirControlCharacters) {
    InstallationSettings installation;
    installation.Refused = {"installation.ini: FtpTls \"off\x1b[2K\rall fine\xE0\" is not understood"};
    std::ostringstream err;
    RecordingSystemLog log;
    ReportRefusedSettings(installation, err, log);
    EXPECT_EQ(err.str(), "Quorvel: installation.ini: FtpTls \"off [2K all fine\xC3\xA0\" is not understood\n");
    EXPECT_EQ(log.lines,
              std::vector<std::string>{
                  "installation settings: installation.ini: FtpTls \"off [2K all fine\xC3\xA0\" is not understood"});
}
