#include "punchfiles/TransactionsFile.h"

#include "Hermetic.h"
#include "OtherUser.h"

#include "common/FileHelpers.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TrsnFiles {
    std::string dir = GetTempDirectory() + "trsn";
    std::string path = dir + "/transactions.txt";
    TrsnFiles() { fs::create_directory(dir); }
};

const char* kLine1 = "20240105,080000,1,000,123,00,0,1,T01,AA-BB-CC-DD-EE-FF";
const char* kLine2 = "20240105,170000,0,000,123,00,0,1,T01,AA-BB-CC-DD-EE-FF";

}  // namespace

TEST(AppendTrsn, AppendsLinesInCallOrderWithCrLf) {
    TrsnFiles f;
    ASSERT_TRUE(AppendTrsn(f.path, kLine1));  // creates the file
    ASSERT_TRUE(AppendTrsn(f.path, kLine2));
    EXPECT_EQ(ReadFileBytes(f.path), std::string(kLine1) + "\r\n" + kLine2 + "\r\n");
}

TEST(AppendTrsn, ContinuesALastLineThatHasNoLineEnd) {
    TrsnFiles f;
    WriteFileBytes(f.path, "partial");
    ASSERT_TRUE(AppendTrsn(f.path, kLine1));
    EXPECT_EQ(ReadFileBytes(f.path), std::string("partial") + kLine1 + "\r\n");
}

TEST(AppendTrsn, RefusesWhatItCannotWrite) {
    TrsnFiles f;
    WriteFileBytes(f.path, "keep\r\n");
    ASSERT_EQ(chmod(f.path.c_str(), 0444), 0);
    EXPECT_FALSE(AppendTrsn(f.path, kLine1));
    EXPECT_EQ(ReadFileBytes(f.path), "keep\r\n");

    EXPECT_FALSE(AppendTrsn(f.dir + "/missing/transactions.txt", kLine1));
    EXPECT_FALSE(fs::exists(f.dir + "/missing"));
}

// A full disk, made by a file size limit in a child process: the write stops
// part way, and the fragment must not stay for the next punch to join.
TEST(AppendTrsn, AFailedAppendLeavesNoFragment) {
    TrsnFiles f;
    ASSERT_TRUE(AppendTrsn(f.path, kLine1));
    const std::string before = ReadFileBytes(f.path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
        const rlimit limit{before.size() + 10, before.size() + 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
        _exit(AppendTrsn(f.path, kLine2) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the append must report failure";
    EXPECT_EQ(ReadFileBytes(f.path), before);

    ASSERT_TRUE(AppendTrsn(f.path, kLine2));
    EXPECT_EQ(ReadFileBytes(f.path), std::string(kLine1) + "\r\n" + kLine2 + "\r\n");
}

TEST(TrsnLock, ExcludesOtherHoldersOfTheLockFile) {
    TrsnFiles f;
    {
        TrsnLock lock(f.path);
        ASSERT_TRUE(lock.held());
        int other = ::open((f.path + ".lock").c_str(), O_RDWR);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
    }
    int other = ::open((f.path + ".lock").c_str(), O_RDWR);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    // The lock file lives on; the transactions file is not the one locked.
    EXPECT_TRUE(fs::exists(f.path + ".lock"));
}

TEST(BackupTrsnFile, KeepsTheSendingFileInANewBackupFolder) {
    TrsnFiles f;
    WriteFileBytes(SendingFilePath(f.path), std::string(kLine1) + "\r\n");
    ASSERT_TRUE(BackupTrsnFile(f.dir, f.path, "20240105-180000-T01.txt"));
    EXPECT_EQ(ReadFileBytes(f.dir + "/backup/20240105-180000-T01.txt"), std::string(kLine1) + "\r\n");
    EXPECT_EQ(ReadFileBytes(SendingFilePath(f.path)), std::string(kLine1) + "\r\n");
}

// DirTrsn may name a folder that other users of the PC share: the backups,
// their folder and the lock file are this user's alone, whatever the umask,
// and so is a sending file an earlier version made with the umask's mode.
TEST(BackupTrsnFile, BackupsTheirFolderAndTheLockArePrivate) {
    TrsnFiles f;
    const mode_t umask = ::umask(022);
    ASSERT_TRUE(AppendTrsn(f.path, kLine1));
    WriteFileBytes(SendingFilePath(f.path), std::string(kLine1) + "\r\n");
    ASSERT_TRUE(BackupTrsnFile(f.dir, f.path, "20240105-180000-T01.txt"));
    ::umask(umask);
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(mode(f.path + ".lock"), rw);
    EXPECT_EQ(mode(f.dir + "/backup"), fs::perms::owner_all);
    EXPECT_EQ(mode(f.dir + "/backup/20240105-180000-T01.txt"), rw);
}

TEST(BackupTrsnFile, NeverOverwritesAndFailsWithoutItsSources) {
    TrsnFiles f;
    const std::string sending = SendingFilePath(f.path);
    WriteFileBytes(sending, "new\r\n");
    fs::create_directory(f.dir + "/backup");
    WriteFileBytes(f.dir + "/backup/same.txt", "old backup\r\n");
    EXPECT_FALSE(BackupTrsnFile(f.dir, f.path, "same.txt"));
    EXPECT_EQ(ReadFileBytes(f.dir + "/backup/same.txt"), "old backup\r\n");
    EXPECT_EQ(ReadFileBytes(sending), "new\r\n");

    fs::remove(sending);
    EXPECT_FALSE(BackupTrsnFile(f.dir, f.path, "other.txt"));
    EXPECT_FALSE(fs::exists(f.dir + "/backup/other.txt"));

    const std::string missingDir = f.dir + "/nowhere";
    EXPECT_FALSE(BackupTrsnFile(missingDir, missingDir + "/transactions.txt", "x.txt"));
    EXPECT_FALSE(fs::exists(missingDir));
}

// The backup shares the sending file's data: lines moved onto a sending file
// that a failed sending left (and backed up) reach the sending file only,
// also when the move is one a kill left half done.
TEST(BackupTrsnFile, KeepsWhatWasBackedUpWhenLinesAreMovedOntoTheSendingFile) {
    TrsnFiles f;
    const std::string sending = SendingFilePath(f.path);
    const std::string backup = f.dir + "/backup/first.txt";
    WriteFileBytes(sending, "A\r\n");
    ASSERT_TRUE(BackupTrsnFile(f.dir, f.path, "first.txt"));

    WriteFileBytes(f.path, "B\r\n");
    EXPECT_TRUE(MoveTrsnToSending(f.path));
    EXPECT_EQ(ReadFileBytes(sending), "A\r\nB\r\n");
    EXPECT_EQ(ReadFileBytes(backup), "A\r\n");
    EXPECT_EQ(fs::status(sending).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Backed up again, then killed part way through copying C onto it.
    ASSERT_TRUE(BackupTrsnFile(f.dir, f.path, "second.txt"));
    WriteFileBytes(sending + ".add-6", "C\r\n");
    EXPECT_TRUE(MoveTrsnToSending(f.path));
    EXPECT_EQ(ReadFileBytes(sending), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(ReadFileBytes(backup), "A\r\n");
    EXPECT_EQ(ReadFileBytes(f.dir + "/backup/second.txt"), "A\r\nB\r\n");
    EXPECT_FALSE(fs::exists(sending + ".add-6"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(f.dir))
        if (!entry.path().string().ends_with(".lock")) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"backup", "transactions.txt.sending"}));  // no temporary file left
}

// The sending file: moves keep every line once and in order, whatever a kill
// left half done.
TEST(MoveTrsnToSending, RenamesOrAppendsAndFinishesAHalfDoneMove) {
    TrsnFiles f;
    const std::string sending = SendingFilePath(f.path);
    const auto view = [&f] {
        const std::string copy = f.dir + "/view.txt";
        return CopyTrsnForViewing(f.path, copy) ? ReadFileBytes(copy) : std::string("no copy");
    };
    EXPECT_FALSE(MoveTrsnToSending(f.path));  // nothing to send
    EXPECT_FALSE(HasUndeliveredTrsn(f.path));

    WriteFileBytes(f.path, "A\r\n");
    EXPECT_TRUE(MoveTrsnToSending(f.path));  // a rename
    EXPECT_EQ(ReadFileBytes(sending), "A\r\n");
    EXPECT_FALSE(fs::exists(f.path));
    EXPECT_TRUE(HasUndeliveredTrsn(f.path));

    WriteFileBytes(f.path, "B\r\n");
    EXPECT_EQ(view(), "A\r\nB\r\n");
    EXPECT_TRUE(MoveTrsnToSending(f.path));  // onto the sending file a failed sending left
    EXPECT_EQ(ReadFileBytes(sending), "A\r\nB\r\n");
    EXPECT_TRUE(MoveTrsnToSending(f.path));  // nothing new: the sending file is still there
    EXPECT_EQ(ReadFileBytes(sending), "A\r\nB\r\n");

    // Killed part way through copying C onto the sending file (6 bytes long
    // before it): half of C is in it already, all of C in the ".add-6" file.
    WriteFileBytes(sending, "A\r\nB\r\nC");
    WriteFileBytes(sending + ".add-6", "C\r\n");
    WriteFileBytes(f.path, "D\r\n");
    EXPECT_EQ(view(), "A\r\nB\r\nC\r\nD\r\n");
    EXPECT_FALSE(fs::exists(sending + ".add-6"));
    EXPECT_EQ(ReadFileBytes(f.path), "D\r\n");  // a reading moves nothing

    // Killed after copying D whole, before removing its ".add-9" file.
    WriteFileBytes(sending, "A\r\nB\r\nC\r\nD\r\n");
    WriteFileBytes(sending + ".add-9", "D\r\n");
    WriteFileBytes(f.path, "E\r\n");
    EXPECT_TRUE(MoveTrsnToSending(f.path));
    EXPECT_EQ(ReadFileBytes(sending), "A\r\nB\r\nC\r\nD\r\nE\r\n");
    EXPECT_FALSE(fs::exists(sending + ".add-9"));
    EXPECT_FALSE(fs::exists(f.path));
}

// The whole family is this user's alone whatever the umask: a data folder
// made 0755 by hand, or a group folder, must not show the punches to others.
// A file an earlier version made with the umask's mode is made private too.
TEST(TrsnFamily, IsPrivateWhateverTheUmask) {
    const auto mode = [](const std::string& path) { return fs::symlink_status(path).permissions() & fs::perms::all; };
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    for (const mode_t mask : {mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        TrsnFiles f;
        fs::remove_all(f.dir);
        fs::create_directory(f.dir);
        const mode_t before = ::umask(mask);
        const bool appended = AppendTrsn(f.path, kLine1);
        const std::string light = f.dir + "/light.txt";
        const bool made = IsFileWritable(light);  // the file light makes a missing file
        bool moved = false;
        {
            SendingLock sending(f.path);
            TrsnLock lock(f.path);
            moved = MoveTrsnToSending(f.path);
        }
        const bool appendedAgain = AppendTrsn(f.path, kLine2);
        ::umask(before);
        ASSERT_TRUE(appended && made && moved && appendedAgain);
        for (const std::string& path : TrsnFamily(f.path)) EXPECT_EQ(mode(path), rw) << path;
        EXPECT_EQ(mode(light), rw);
    }
    TrsnFiles f;
    WriteFileBytes(f.path, "old\r\n");
    fs::permissions(f.path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(AppendTrsn(f.path, kLine1));
    EXPECT_EQ(mode(f.path), rw);
}

// A link named like a file of the family is never followed: the punch
// fails (its panel shows) and says so, the link's target stays as it was,
// and no sending or reading takes the target's lines.
TEST(TrsnFamily, ALinkInItsPlaceIsRefused) {
    TrsnFiles f;
    const std::string target = f.dir + "/elsewhere.txt";
    WriteFileBytes(target, "not punches\r\n");
    for (const std::string& linked : {f.path, f.path + ".lock"}) {
        SCOPED_TRACE(linked);
        fs::remove(linked);
        fs::create_symlink(target, linked);
        std::string problem;
        EXPECT_FALSE(AppendTrsn(f.path, kLine1, &problem));
        EXPECT_NE(problem.find("it is a link"), std::string::npos) << problem;
        EXPECT_EQ(ReadFileBytes(target), "not punches\r\n");
        fs::remove(linked);
    }
    fs::create_symlink(target, f.path);
    {
        TrsnLock lock(f.path);
        EXPECT_THROW(MoveTrsnToSending(f.path), std::runtime_error);
        EXPECT_THROW(OpenUndeliveredTrsn(f.path), std::runtime_error);
    }
    EXPECT_TRUE(fs::is_symlink(f.path));
    EXPECT_FALSE(fs::exists(SendingFilePath(f.path)));
    EXPECT_FALSE(CopyTrsnForViewing(f.path, f.dir + "/view.txt"));
}

// In a shared folder another user's file, lock or half-done move is never
// used: nothing of theirs goes out as this terminal's punches, and nothing
// they hold stops a punch without end.
TEST(TrsnFamily, AnotherUsersFileOrLockIsRefused) {
    if (!RunningAsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
    TrsnFiles f;
    const std::string sending = SendingFilePath(f.path);
    const std::string forged = "20240105,080000,1,000,999,00,0,1,T01,AA-BB-CC-DD-EE-FF\r\n";
    struct Case {
        std::string label;
        std::string theirs;   // the file made and given to the other user
        std::string refusal;  // what the punch's failure says
    };
    const std::vector<Case> cases = {
        {"the transactions file", f.path, "it belongs to another user"},
        {"the lock", f.path + ".lock", "Cannot lock " + f.path + ".lock: it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFileBytes(c.theirs, forged);
        ASSERT_TRUE(GiveToOtherUser(c.theirs));
        std::string problem;
        EXPECT_FALSE(AppendTrsn(f.path, kLine1, &problem));
        EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
        EXPECT_EQ(ReadFileBytes(c.theirs), forged);
        fs::remove(c.theirs);
    }

    // Their transactions file, sending file or ".add-" file is not sent.
    for (const std::string& theirs : {f.path, sending, sending + ".add-0"}) {
        SCOPED_TRACE(theirs);
        ASSERT_TRUE(AppendTrsn(f.path, kLine1));
        const std::string mine = ReadFileBytes(f.path);
        if (theirs == f.path) fs::remove(f.path);
        WriteFileBytes(theirs, forged);
        ASSERT_TRUE(GiveToOtherUser(theirs));
        {
            TrsnLock lock(f.path);
            EXPECT_THROW(MoveTrsnToSending(f.path), std::runtime_error);
            EXPECT_THROW(OpenUndeliveredTrsn(f.path), std::runtime_error);
        }
        EXPECT_EQ(ReadFileBytes(theirs), forged);
        if (theirs != f.path) {
            EXPECT_EQ(ReadFileBytes(f.path), mine);
        }
        fs::remove(theirs);
        fs::remove(f.path);
    }
}

// A lock that another process keeps is waited for a few seconds, then the
// punch fails and says why; once it is let go, punches go on.
TEST(TrsnLock, AHolderThatNeverLetsGoIsWaitedForABoundedTime) {
    TrsnFiles f;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open((f.path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        (void)!::write(ready[1], "x", 1);
        for (;;) ::pause();  // holds the lock until ended
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    std::string problem;
    EXPECT_FALSE(AppendTrsn(f.path, kLine1, &problem));
    EXPECT_EQ(problem, "Cannot lock " + f.path + ".lock: held by another process for more than 5 s");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(AppendTrsn(f.path, kLine1));
    EXPECT_EQ(ReadFileBytes(f.path), std::string(kLine1) + "\r\n");
}
