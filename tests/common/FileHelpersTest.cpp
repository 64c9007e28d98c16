#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Hermetic.h"
#include "common/FileHelpers.h"

namespace fs = std::filesystem;

namespace {
std::string Tmp() { return GetTempDirectory(); }
}

TEST(GetTempDirectory, EndsWithSlashAndNamesLandInside) {
    const std::string dir = GetTempDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir, std::string(std::getenv("TMPDIR")) + "/");
    ASSERT_TRUE(CanCreateFile(dir + "transactions_export.txt"));
    EXPECT_TRUE(fs::exists(std::string(std::getenv("TMPDIR")) + "/transactions_export.txt"));
}

TEST(CanCreateFile, CreatesEmptiesOrFails) {
    const std::string file = Tmp() + "a.txt";
    WriteFileBytes(file, "old content");
    EXPECT_TRUE(CanCreateFile(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    EXPECT_FALSE(CanCreateFile(Tmp() + "missing/a.txt"));
    EXPECT_FALSE(fs::exists(Tmp() + "missing"));
}

TEST(IsFileWritable, CasesAndSideEffects) {
    const std::string tmp = Tmp();
    // Missing file in an existing folder: created, empty, and it stays.
    EXPECT_TRUE(IsFileWritable(tmp + "new.txt"));
    ASSERT_TRUE(fs::exists(tmp + "new.txt"));
    EXPECT_EQ(fs::file_size(tmp + "new.txt"), 0u);

    // Missing folder: false, nothing created.
    EXPECT_FALSE(IsFileWritable(tmp + "nofolder/x.txt"));
    EXPECT_FALSE(fs::exists(tmp + "nofolder"));

    // Ordinary file: true, unchanged.
    WriteFileBytes(tmp + "plain.txt", "abc\r\n");
    EXPECT_TRUE(IsFileWritable(tmp + "plain.txt"));
    EXPECT_EQ(ReadFileBytes(tmp + "plain.txt"), "abc\r\n");

    // Read-only (owner write bit clear): false even for root, unchanged.
    WriteFileBytes(tmp + "ro.txt", "keep");
    ASSERT_EQ(chmod((tmp + "ro.txt").c_str(), 0444), 0);
    EXPECT_FALSE(IsFileWritable(tmp + "ro.txt"));
    EXPECT_EQ(ReadFileBytes(tmp + "ro.txt"), "keep");

    // A folder is no file.
    fs::create_directory(tmp + "folder");
    EXPECT_FALSE(IsFileWritable(tmp + "folder"));
    EXPECT_FALSE(IsFilePresent(tmp + "folder"));
    EXPECT_TRUE(IsFilePresent(tmp + "plain.txt"));
    EXPECT_FALSE(IsFilePresent(tmp + "absent.txt"));
}

namespace {

// Runs `body` in a child process and gives its exit status; a child that
// has not ended after 20 s is killed by its alarm (status -1), so a check
// that blocks fails instead of hanging the tests.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(IsFileWritable, WhatIsNotARegularFileIsNeverOpened) {
    const std::string tmp = Tmp();
    ASSERT_EQ(mkfifo((tmp + "fifo").c_str(), 0666), 0);
    fs::create_directory(tmp + "folder");
    ASSERT_EQ(symlink("fifo", (tmp + "link-to-fifo").c_str()), 0);
    ASSERT_EQ(symlink("absent", (tmp + "dangling").c_str()), 0);
    for (const std::string& path : {tmp + "fifo", tmp + "link-to-fifo", tmp + "folder", std::string("/dev/null"),
                                    tmp + "dangling"}) {
        SCOPED_TRACE(path);
        // Opening a FIFO without a reader would block: the child's alarm ends it.
        EXPECT_EQ(InChild([&] { return IsFileWritable(path) ? 1 : 0; }), 0);
    }
    EXPECT_EQ(InChild([&] { return CanCreateFile(tmp + "fifo") ? 1 : 0; }), 0);
    EXPECT_FALSE(fs::exists(tmp + "absent"));
}

// Another process may create the missing file and append to it between the
// check's look and its create: the check must never empty it.
TEST(IsFileWritable, NeverEmptiesAFileAnotherProcessFills) {
    struct Shared {
        std::atomic<int> round;
        std::atomic<int> appended;
    };
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{{-1}, {-1}};
    constexpr int kRounds = 3000;
    constexpr int kLines = 20;
    const std::string line = "20240105,080000,1,000,123,00,0,1,T01,AA-BB-CC-DD-EE-FF\r\n";
    auto pathOf = [&](int round) { return Tmp() + "race-" + std::to_string(round) + ".txt"; };

    const pid_t appender = fork();
    ASSERT_GE(appender, 0);
    if (appender == 0) {  // the second process: appends as soon as a round starts
        alarm(60);
        for (int round = 0; round < kRounds; ++round) {
            while (shared->round.load() < round) {
            }
            const std::string path = pathOf(round);
            for (int i = 0; i < kLines; ++i) {
                int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
                if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
                ::close(fd);
            }
            shared->appended.store(round);
        }
        _exit(0);
    }
    int shortened = 0;
    int status = 0;
    bool appenderEnded = false;
    for (int round = 0; round < kRounds && !appenderEnded; ++round) {
        shared->round.store(round);
        EXPECT_TRUE(IsFileWritable(pathOf(round)));
        while (shared->appended.load() < round && !appenderEnded) {
            appenderEnded = waitpid(appender, &status, WNOHANG) == appender;
        }
        if (appenderEnded) break;
        if (fs::file_size(pathOf(round)) != kLines * line.size()) ++shortened;
        fs::remove(pathOf(round));
    }
    if (!appenderEnded) waitpid(appender, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(shortened, 0) << "of " << kRounds << " rounds";
    munmap(memory, sizeof(Shared));
}

// Root may write anything, so the system's answer is asked only for others:
// a file of another user that its owner may write is not writable for us.
TEST(IsFileWritable, AnotherUsersFileIsNotWritable) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string file = Tmp() + "roots.txt";
    WriteFileBytes(file, "keep");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // Let the other user reach the folder, not write into it.
    for (fs::path dir = fs::path(file).parent_path(); dir != dir.root_path(); dir = dir.parent_path()) {
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        ASSERT_EQ(chmod(dir.c_str(), (st.st_mode & 07777) | 0711), 0);
        if (dir == fs::path(std::getenv("HOME")).parent_path()) break;
    }
    const int answer = InChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return 9;
        return (IsFileWritable(file) ? 1 : 0) + (IsFileWritable(Tmp() + "new.txt") ? 2 : 0);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(IsFileWritable(file));
    EXPECT_EQ(ReadFileBytes(file), "keep");
}

TEST(GetUserDataDir, FollowsXdgDataHomeAndCreatesTheFolder) {
    const std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvel";
    EXPECT_EQ(GetUserDataDir(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(GetUserDataDir(), expected);
}

TEST(GetUserDataDir, FallsBackToHomeAndMakesAMissingBase) {
    unsetenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME");
    fs::remove_all(home + "/.local");
    EXPECT_EQ(GetUserDataDir(), home + "/.local/share/Quorvel");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/Quorvel"));
}

TEST(XdgBaseFolders, ARelativeOrEmptyValueIsIgnored) {
    const std::string home = std::getenv("HOME");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetUserConfigDir(), config);
    for (const char* value : {"relative/data", "", "./x"}) {
        SCOPED_TRACE(value);
        setenv("XDG_DATA_HOME", value, 1);
        setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(GetUserDataDir(), home + "/.local/share/Quorvel");
        EXPECT_EQ(GetUserConfigDir(), home + "/.config");
    }
    setenv("XDG_CONFIG_HOME", "/abs/cfg/", 1);
    EXPECT_EQ(GetUserConfigDir(), "/abs/cfg");
}
