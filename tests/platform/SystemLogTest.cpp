// The system log seam: what a failure line looks like, where tests' lines
// go, and which sendings leave one.
#include "platform/SystemLog.h"

#include "Hermetic.h"
#include "WindowFakes.h"

#include "common/incDirFile.h"
#include "terminal/StartWithoutWindow.h"

#include <cstdlib>
#include <gtest/gtest.h>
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
