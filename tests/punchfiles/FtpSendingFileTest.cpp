// The sending file: a punch never waits for an upload, and a sending killed
// at any step loses and doubles nothing. Sendings run in processes of their
// own (sending_child) against a real FTP server (pyftpdlib) on 127.0.0.1.
#include "ChildProcess.h"
#include "Hermetic.h"
#include "LocalFtpServer.h"

#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "config/TlsSettings.h"
#include "punchfiles/SendTrsnByFtp.h"
#include "punchfiles/TransactionsFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUser[] = "clock";
const char kPassword[] = "secret";

class FixedClock final : public Clock {
public:
    TDateTime Now() const override { return EncodeDateTime({2014, 3, 6, 9, 0, 0, 0}); }
};

std::string Line(int i) { return "20140305,080709,1,000," + std::to_string(i) + ",00,0,1,000123,MAC"; }

// Punch lines `from` to `to` (excluded), each ended by CR LF.
std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += Line(i) + "\r\n";
    return text;
}

// The files in a folder, sorted by name (the names begin with date and time).
std::vector<std::string> SortedFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SendingFile : public testing::Test {
protected:
    SendingFile() : root_(std::getenv("TMPDIR")), home_(MakeFolder(root_ + "/ftp-home")) {}

    // Points g at a fresh local folder and a fresh remote folder `dir`.
    void Prepare(const std::string& dir, int port) {
        MakeFolder(home_ + "/" + dir);
        g.Host = "127.0.0.1";
        g.Port = port;
        g.Username = kUser;
        g.Password = kPassword;
        g.Timeout = 30;
        g.Dir = dir;
        g.Seriale = "000123";
        g.DirTrsn = MakeFolder(root_ + "/data-" + dir);
        g.PathTrsn = g.DirTrsn + "/transactions.txt";
    }

    pid_t StartSending(int second, const std::string& stopAt = "") const {
        return StartChild({SENDING_CHILD, g.Host, std::to_string(g.Port), kUser, kPassword, g.Dir, g.DirTrsn,
                           g.PathTrsn, std::to_string(second), stopAt},
                          EnvironmentWith({}), root_ + "/sending-" + std::to_string(second) + ".err");
    }

    // What Apri shows: the lines not yet delivered.
    std::string Undelivered() const {
        const std::string copy = root_ + "/view.txt";
        if (!CopyTrsnForViewing(g.PathTrsn, copy)) return {};
        return ReadFileBytes(copy);
    }

    std::string root_;
    std::string home_;
    GlobalVar g;
};

// Against a server reading 32 KiB a second, the upload of some 280 KB lasts
// about 9 s; a punch from another process is stored while it runs, and goes
// to the next sending, not this one.
TEST_F(SendingFile, APunchIsStoredWhileASlowUploadRuns) {
    LocalFtpServer slow(home_, root_ + "/slow.log", kUser, kPassword, {"--read-limit", "32768"});
    Prepare("in", slow.port());
    const std::string before = Lines(0, 5000);
    ASSERT_GT(before.size(), 200u * 1024);
    WriteFileBytes(g.PathTrsn, before);

    const pid_t sending = StartSending(9);
    const std::string remote = home_ + "/in/20140305-080709-000123.txt";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(remote) && fs::file_size(remote) > 0; }));

    ASSERT_TRUE(AppendTrsn(g.PathTrsn, "late punch"));
    // The upload still runs: the punch did not wait for it.
    EXPECT_LT(fs::file_size(remote), before.size());
    EXPECT_EQ(Undelivered(), before + "late punch\r\n");

    EXPECT_EQ(ExitStatusOf(sending), 0);
    EXPECT_EQ(ReadFileBytes(remote), before);
    EXPECT_EQ(ReadFileBytes(g.PathTrsn), "late punch\r\n");
    EXPECT_FALSE(fs::exists(SendingFilePath(g.PathTrsn)));
}

// A sending file left by a failed sending (lines 0-9), punches after it
// (10-19); the sending is killed at a step, one more punch comes (20), then a
// sending to a sound server. Every line reaches the server exactly once, in
// order, in the last file; an earlier file holds a first part of the lines
// only where the kill came once the upload had begun (the server took what
// it had got as the whole file: nothing tells FTP's stream mode otherwise).
// A backup the killed sending made keeps lines 0-19, though the next sending
// added line 20 to the file it was made of.
TEST_F(SendingFile, AKillAtAnyStepLosesAndDoublesNoLine) {
    LocalFtpServer server(home_, root_ + "/ftp.log", kUser, kPassword);
    struct Case {
        std::string step;
        bool backedUp;
        bool uploadBegun;
    };
    const std::vector<Case> cases = {{"renamed", false, false},  {"appended", false, false},
                                     {"moved", false, false},    {"backed up", true, false},
                                     {"uploading", true, true}, {"uploaded", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::string dir = c.step;
        std::replace(dir.begin(), dir.end(), ' ', '-');
        Prepare(dir, server.port());
        WriteFileBytes(SendingFilePath(g.PathTrsn), Lines(0, 10));
        WriteFileBytes(g.PathTrsn, Lines(10, 20));

        const pid_t killed = StartSending(0, c.step);
        int status = 0;
        ASSERT_TRUE(WaitFor([&] { return ::waitpid(killed, &status, WNOHANG) == killed; }));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the step was never reached";
        const std::vector<std::string> killedBackups = SortedFiles(g.DirTrsn + "/backup");
        ASSERT_EQ(killedBackups.size(), c.backedUp ? 1u : 0u);
        ASSERT_TRUE(AppendTrsn(g.PathTrsn, Line(20)));
        EXPECT_EQ(Undelivered(), Lines(0, 21));

        EXPECT_TRUE(SendTrsnByFtp(g, FixedClock(), TlsSettings{}));

        const std::vector<std::string> files = SortedFiles(home_ + "/" + dir);
        ASSERT_EQ(files.size(), c.uploadBegun ? 2u : 1u);
        EXPECT_EQ(ReadFileBytes(home_ + "/" + dir + "/" + files.back()), Lines(0, 21));
        if (c.uploadBegun) {
            EXPECT_EQ(Lines(0, 20).rfind(ReadFileBytes(home_ + "/" + dir + "/" + files.front()), 0), 0u);
        }
        EXPECT_EQ(Undelivered(), "");
        std::vector<std::string> local = SortedFiles(g.DirTrsn);
        std::erase_if(local, [](const std::string& name) { return name.ends_with(".lock"); });
        EXPECT_EQ(local, std::vector<std::string>{"backup"});
        const std::vector<std::string> backups = SortedFiles(g.DirTrsn + "/backup");
        ASSERT_EQ(backups.size(), c.backedUp ? 2u : 1u);
        EXPECT_EQ(ReadFileBytes(g.DirTrsn + "/backup/" + backups.back()), Lines(0, 21));
        if (c.backedUp) {
            EXPECT_EQ(backups.front(), killedBackups.front());
            EXPECT_EQ(ReadFileBytes(g.DirTrsn + "/backup/" + backups.front()), Lines(0, 20));
        }
    }
}

}  // namespace
