// The crontab adapter against a recording stand-in for the crontab program,
// put first on PATH.
#include "platform/CrontabScheduler.h"

#include "ChildProcess.h"
#include "Hermetic.h"

#include "platform/SendTasks.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kProgram[] = "/opt/Quorvel Terminal/bin/quorvel";
const char kLogonLine[] = "@reboot '/opt/Quorvel Terminal/bin/quorvel' ciao # Quorvel task send_trsn_6h\n";
const char kSixHourLine[] = "0 */6 * * * '/opt/Quorvel Terminal/bin/quorvel' ciao # Quorvel task send_trsn_logon\n";
// The user's own lines, kept byte for byte: a "%" command, blanks, a CR.
const char kForeign[] = "MAILTO=me@example.test\n# my jobs\n*/5 * * * *  date +\\%H >> /tmp/x \r\n\n";

class CrontabTest : public testing::Test {
protected:
    CrontabTest() : bin_(std::string(std::getenv("TMPDIR")) + "/bin"), oldPath_(std::getenv("PATH")) {
        fs::create_directories(bin_);
        fs::copy_file(CRONTAB_STANDIN, bin_ + "/crontab");
        fs::permissions(bin_ + "/crontab", fs::perms::owner_all);
        ::setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
    }
    ~CrontabTest() override { ::setenv("PATH", oldPath_.c_str(), 1); }

    // The calls since the last look, one "argv" line each.
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        if (fs::exists(bin_ + "/calls")) {
            const std::string text = ReadFileBytes(bin_ + "/calls");
            for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
                end = text.find('\n', start);
                calls.push_back(text.substr(start, end - start));
            }
            fs::remove(bin_ + "/calls");
        }
        return calls;
    }
    std::string Table() const { return fs::exists(bin_ + "/table") ? ReadFileBytes(bin_ + "/table") : "<none>"; }

    static void Apply(CrontabScheduler& scheduler, bool enabled, const std::string& program = kProgram) {
        SetSendTasks(enabled, program, scheduler);
        scheduler.WaitUntilIdle();
    }

    std::string bin_;
    std::string oldPath_;
};

}  // namespace

TEST_F(CrontabTest, CreateCreateAgainDeleteKeepingTheUsersLines) {
    WriteFileBytes(bin_ + "/table", kForeign);
    {
        CrontabScheduler scheduler;
        Apply(scheduler, true);
        EXPECT_EQ(Table(), std::string(kForeign) + kLogonLine + kSixHourLine);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"-l", "-"}));

        // What the table already holds: no process at all.
        Apply(scheduler, true);
        Apply(scheduler, true);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
        EXPECT_EQ(Table(), std::string(kForeign) + kLogonLine + kSixHourLine);
    }
    {
        // A new run reads the table once, and writes nothing when it is right.
        CrontabScheduler scheduler;
        Apply(scheduler, true);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"-l"});

        Apply(scheduler, false);
        EXPECT_EQ(Table(), kForeign);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"-l", "-"}));

        // Deleting tasks that are not there changes nothing.
        Apply(scheduler, false);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    }
    CrontabScheduler scheduler;
    Apply(scheduler, false);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"-l"});
    EXPECT_EQ(Table(), kForeign);
}

TEST_F(CrontabTest, TableStatesAndPathsQuotedForCron) {
    struct Case {
        std::string label;
        std::string before;  // "<none>": the user has no crontab
        std::string program;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"no crontab yet", "<none>", kProgram, std::string(kLogonLine) + kSixHourLine},
        {"a last line without line break", "MAILTO=me", "/usr/bin/quorvel",
         "MAILTO=me\n@reboot '/usr/bin/quorvel' ciao # Quorvel task send_trsn_6h\n"
         "0 */6 * * * '/usr/bin/quorvel' ciao # Quorvel task send_trsn_logon\n"},
        {"an old line of each task is replaced, in place of a second one",
         std::string("@reboot /old/quorvel ciao # Quorvel task send_trsn_6h\nA=1\n") +
             "0 */6 * * * /old/quorvel ciao # Quorvel task send_trsn_logon\n",
         kProgram, std::string("A=1\n") + kLogonLine + kSixHourLine},
        {"quote and percent in the path", "<none>", "/opt/50% it's/q",
         "@reboot '/opt/50\\% it'\\''s/q' ciao # Quorvel task send_trsn_6h\n"
         "0 */6 * * * '/opt/50\\% it'\\''s/q' ciao # Quorvel task send_trsn_logon\n"},
        // A line break cannot be written into one crontab line.
        {"line break in the path", "A=1\n", "/opt/a\nb/q", "A=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(bin_ + "/table");
        if (c.before != "<none>") WriteFileBytes(bin_ + "/table", c.before);
        CrontabScheduler scheduler;
        Apply(scheduler, true, c.program);
        EXPECT_EQ(Table(), c.after);
        TakeCalls();
    }
}

TEST_F(CrontabTest, UnreadableTableOrNoCrontabProgramChangesNothing) {
    WriteFileBytes(bin_ + "/table", kForeign);
    WriteFileBytes(bin_ + "/unreadable", "");
    {
        CrontabScheduler scheduler;
        Apply(scheduler, true);
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"-l"});  // never "-" over a table it could not read
        EXPECT_EQ(Table(), kForeign);
        Apply(scheduler, true);  // nor asked again at every save
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    }
    fs::remove(bin_ + "/unreadable");
    CrontabScheduler missing(bin_ + "/no-such-crontab");
    Apply(missing, true);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    EXPECT_EQ(Table(), kForeign);
}

// A crontab that hangs (an hour here before the scheduler's own limit): the
// scheduler's end kills it within a second, so the program can end.
TEST_F(CrontabTest, AHangingCrontabIsKilledWhenTheSchedulerEnds) {
    WriteFileBytes(bin_ + "/hang", "");
    std::atomic<bool> ended = false;
    std::thread program([&] {
        {
            CrontabScheduler scheduler("crontab", 3600);
            SetSendTasks(true, kProgram, scheduler);
            WaitFor([&] { return fs::exists(bin_ + "/hanging"); });
        }
        ended = true;
    });
    const bool endedByItself = WaitFor([&] { return ended.load(); });
    ASSERT_TRUE(fs::exists(bin_ + "/hanging"));
    const pid_t hanging = std::stoi(ReadFileBytes(bin_ + "/hanging"));
    if (!endedByItself) ::kill(hanging, SIGKILL);  // so that the thread can be joined
    program.join();
    EXPECT_TRUE(endedByItself);
    EXPECT_EQ(::kill(hanging, 0), -1);  // gone, and collected
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"-l"});
}
