#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Hermetic.h"
#include "common/FileHelpers.h"
#include "punchfiles/TransactionsFile.h"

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

TEST(BackupTrsnFile, CopiesIntoANewBackupFolder) {
    TrsnFiles f;
    WriteFileBytes(f.path, std::string(kLine1) + "\r\n");
    ASSERT_TRUE(BackupTrsnFile(f.dir, f.path, "20240105-180000-T01.txt"));
    EXPECT_EQ(ReadFileBytes(f.dir + "/backup/20240105-180000-T01.txt"), std::string(kLine1) + "\r\n");
    EXPECT_EQ(ReadFileBytes(f.path), std::string(kLine1) + "\r\n");
}

// DirTrsn may name a folder that other users of the PC share: the backups,
// their folder and the lock file are this user's alone, whatever the umask.
TEST(BackupTrsnFile, BackupsTheirFolderAndTheLockArePrivate) {
    TrsnFiles f;
    const mode_t umask = ::umask(022);
    ASSERT_TRUE(AppendTrsn(f.path, kLine1));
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
    WriteFileBytes(f.path, "new\r\n");
    fs::create_directory(f.dir + "/backup");
    WriteFileBytes(f.dir + "/backup/same.txt", "old backup\r\n");
    EXPECT_FALSE(BackupTrsnFile(f.dir, f.path, "same.txt"));
    EXPECT_EQ(ReadFileBytes(f.dir + "/backup/same.txt"), "old backup\r\n");
    EXPECT_EQ(ReadFileBytes(f.path), "new\r\n");

    fs::remove(f.path);
    EXPECT_FALSE(BackupTrsnFile(f.dir, f.path, "other.txt"));
    EXPECT_FALSE(fs::exists(f.dir + "/backup/other.txt"));

    const std::string missingDir = f.dir + "/nowhere";
    EXPECT_FALSE(BackupTrsnFile(missingDir, missingDir + "/transactions.txt", "x.txt"));
    EXPECT_FALSE(fs::exists(missingDir));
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
