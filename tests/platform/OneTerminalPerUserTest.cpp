// The real program started twice for one user, and started without a
// display: the extra start sends the transactions file by FTP and ends.
#include "ChildProcess.h"
#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "OtherUser.h"
#include "WindowFakes.h"

#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "platform/SingleInstance.h"
#include "platform/StartupIntegration.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUser[] = "clock";
const char kPassword[] = "secret";
const char kPunches[] = "20261214,080709,1,000,42,00,0,1,000123,00-1A-2B-3C-4D-5E\r\n";

// A process of the other user holding the lock of `folder` (opened here, as
// a folder that lets others open it would be); ended by the caller.
pid_t HoldAsOtherUser(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int ready[2];
    if (fd < 0 || ::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!BecomeOtherUser() || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    ::close(fd);
    char byte = 0;
    const bool held = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    return held ? pid : -1;
}

// The names that /proc/net/unix shows to every user for the Unix sockets
// that the process `pid` holds.
std::vector<std::string> NamedUnixSocketsOf(pid_t pid) {
    std::vector<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(fds)) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> names;
    std::istringstream table(ReadFileBytes("/proc/net/unix"));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode, name;
        if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode) || !(fields >> name)) continue;
        if (std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) names.push_back(name);
    }
    return names;
}

class OneTerminalTest : public testing::Test {
protected:
    OneTerminalTest()
        : root_(std::getenv("TMPDIR")),
          ftpHome_(MakeFolder(root_ + "/ftp-home")),
          bin_(MakeFolder(root_ + "/bin")),
          server_(ftpHome_, root_ + "/ftp.log", kUser, kPassword) {
        fs::create_directories(ftpHome_ + "/in");
        // The program's crontab is the stand-in, never the machine's.
        fs::copy_file(CRONTAB_STANDIN, bin_ + "/crontab");
        fs::permissions(bin_ + "/crontab", fs::perms::owner_all);

        // Offline terminal on the PC clock: no server is contacted but FTP.
        LoadGlobalVar(g_, InstallationSettings{});
        g_.PrimoAvvio = false;
        g_.Modalita = 2;
        g_.OrigineTime = 0;
        g_.OrigineTimeServer = g_.Master = "http://127.0.0.1:1";
        g_.ExportFTP = true;
        g_.Host = "127.0.0.1";
        g_.Port = server_.port();
        g_.Username = kUser;
        g_.Password = kPassword;
        g_.Timeout = 10;
        g_.Dir = "in";
        g_.Seriale = "000123";
        g_.AutoRun = true;
        g_.SendTrsn = true;
        Save();
    }
    ~OneTerminalTest() override {
        for (pid_t pid : started_) KillChild(pid);
    }

    void Save() {
        NoStartup none;
        SaveGlobalVar(g_, none);
    }

    // Starts the program with this test's HOME and XDG folders, the stand-in
    // crontab first on PATH, offscreen or with no display at all, and the
    // installation file `installation` when one is given; `program` is the
    // built one unless another is given.
    pid_t Start(bool display, const std::string& installation = {}, const std::string& program = QUORVEL_PROGRAM) {
        const std::string errFile = root_ + "/stderr-" + std::to_string(starts_++);
        const pid_t pid = StartChild({program},
                                     EnvironmentWith({{"PATH", bin_ + ":" + std::getenv("PATH")},
                                                      {"DISPLAY", ""},
                                                      {"WAYLAND_DISPLAY", ""},
                                                      {"QT_QPA_PLATFORM", display ? "offscreen" : ""},
                                                      {"QUORVEL_INSTALLATION_FILE", installation}}),
                                     errFile);
        started_.push_back(pid);
        return pid;
    }
    // Standard error of the n-th start of this test.
    std::string Stderr(int start) const { return ReadFileBytes(root_ + "/stderr-" + std::to_string(start)); }

    // The exit status once the process ended by itself; -1 when it did not
    // end within a minute.
    int ExitStatus(pid_t pid) {
        const int status = ExitStatusOf(pid);
        if (status != -1 || ::waitpid(pid, nullptr, WNOHANG) != 0) std::erase(started_, pid);  // collected
        return status;
    }
    bool Running(pid_t pid) const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

    // The files on the server, each with its contents.
    std::vector<std::string> Uploaded() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(ftpHome_ + "/in")) files.push_back(ReadFileBytes(entry.path()));
        return files;
    }

    std::string root_;
    std::string ftpHome_;
    std::string bin_;
    LocalFtpServer server_;
    GlobalVar g_;
    std::vector<pid_t> started_;  // still to be ended
    int starts_ = 0;
};

TEST_F(OneTerminalTest, SecondStartSendsByFtpAndEndsWhileTheFirstKeepsRunning) {
    const pid_t first = Start(true);
    // The first terminal is up once its own start-up sending is over (it had
    // no file to send) and its saved settings reached crontab and autostart.
    const std::string program = QUORVEL_PROGRAM;
    ASSERT_TRUE(WaitFor([&] { return server_.ReceivedLine("QUIT") || !Running(first); }));
    ASSERT_TRUE(Running(first)) << Stderr(0);
    ASSERT_TRUE(WaitFor([&] {
        return fs::exists(bin_ + "/table") &&
               ReadFileBytes(bin_ + "/table").find("@reboot '" + program + "' ciao # Quorvel task send_trsn_6h\n") !=
                   std::string::npos;
    }));
    EXPECT_EQ(ReadFileBytes(std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/Quorvel.desktop"),
              "[Desktop Entry]\nType=Application\nName=Quorvel\nExec=" + program + "\n");
    EXPECT_TRUE(Uploaded().empty());
    // The lock has no name: no socket of the terminal's shows a name to
    // other users among the system's Unix sockets.
    EXPECT_EQ(NamedUnixSocketsOf(first), std::vector<std::string>{});

    WriteFileBytes(g_.PathTrsn, kPunches);
    const pid_t second = Start(true);
    EXPECT_EQ(ExitStatus(second), 0) << Stderr(1);
    EXPECT_EQ(Uploaded(), std::vector<std::string>{kPunches});
    // The running terminal's refresh may create the file again, empty.
    EXPECT_TRUE(!fs::exists(g_.PathTrsn) || ReadFileBytes(g_.PathTrsn).empty());
    EXPECT_TRUE(Running(first));
}

// The terminal lock is no file: whatever happens to the data folder's old
// lock file under a running terminal, a second start opens no window.
TEST_F(OneTerminalTest, NoFileOperationOpensASecondTerminal) {
    const std::string lockFile = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvel/terminal.lock";
    const std::vector<std::pair<std::string, std::function<void()>>> disturbances = {
        {"deleted", [&] { fs::remove_all(lockFile); }},
        {"made a folder", [&] { fs::create_directories(lockFile); }},
        {"unopenable: a link into a missing folder",
         [&] { fs::create_symlink(root_ + "/missing/terminal.lock", lockFile); }},
    };
    const pid_t first = Start(true);
    ASSERT_TRUE(WaitFor([&] { return server_.ReceivedLine("QUIT") || !Running(first); }));
    ASSERT_TRUE(Running(first)) << Stderr(0);
    int start = 1;
    for (const auto& [label, disturb] : disturbances) {
        SCOPED_TRACE(label);
        fs::remove_all(lockFile);
        disturb();
        const pid_t second = Start(true);
        EXPECT_EQ(ExitStatus(second), 0) << Stderr(start);
        ++start;
        EXPECT_TRUE(Running(first));
    }
}

// Another user who may open the data folder (made 0755 by hand) and holds
// its lock does not keep the terminal from opening; the start says so on
// standard error and in the system log.
TEST_F(OneTerminalTest, AnotherUserHoldingTheLockDoesNotStopTheTerminal) {
    if (!RunningAsRoot()) GTEST_SKIP() << "another user's process needs root";
    const pid_t squatter = HoldAsOtherUser(GetUserDataDir());
    ASSERT_GT(squatter, 0);
    started_.push_back(squatter);
    const pid_t first = Start(true);
    ASSERT_TRUE(WaitFor([&] { return server_.ReceivedLine("QUIT") || !Running(first); }));
    EXPECT_TRUE(Running(first)) << Stderr(0);
    const std::string said = "the terminal lock of " + GetUserDataDir() + " is held by the user with uid 65534";
    EXPECT_NE(Stderr(0).find("Quorvel: " + said), std::string::npos) << Stderr(0);
    EXPECT_NE(ReadFileBytes(std::getenv("QUORVEL_SYSLOG_FILE")).find("one terminal per user: " + said),
              std::string::npos);
}

TEST_F(OneTerminalTest, StartWithoutDisplaySendsAndEnds) {
    WriteFileBytes(g_.PathTrsn, kPunches);
    EXPECT_EQ(ExitStatus(Start(false)), 0) << Stderr(0);
    EXPECT_EQ(Uploaded(), std::vector<std::string>{kPunches});
    EXPECT_FALSE(fs::exists(g_.PathTrsn));
    // No window, so no settings saved: neither autostart nor crontab touched.
    EXPECT_FALSE(fs::exists(bin_ + "/calls"));
    EXPECT_FALSE(fs::exists(std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart"));

    // A failed sending says why on standard error and keeps the file.
    g_.Password = "wrong";
    Save();
    WriteFileBytes(g_.PathTrsn, kPunches);
    EXPECT_EQ(ExitStatus(Start(false)), 1);
    EXPECT_NE(Stderr(1).find("Quorvel: "), std::string::npos) << Stderr(1);
    EXPECT_EQ(ReadFileBytes(g_.PathTrsn), kPunches);
    // And in the system log (here the test's file), without the password.
    const std::string logged = ReadFileBytes(std::getenv("QUORVEL_SYSLOG_FILE"));
    EXPECT_EQ(logged.rfind("scheduled FTP sending: ", 0), 0u) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    EXPECT_EQ(logged.find("wrong"), std::string::npos) << logged;
}

// An installation file that is there but cannot be read stops the start:
// nothing is sent with settings that did not come from it.
TEST_F(OneTerminalTest, AnUnreadableInstallationFileStopsTheWindowlessStart) {
    WriteFileBytes(g_.PathTrsn, kPunches);
    const std::string folder = MakeFolder(root_ + "/installation.ini");  // not a file it can read
    EXPECT_EQ(ExitStatus(Start(false, folder)), 1);
    EXPECT_EQ(Stderr(0), "Quorvel: Unable to read " + folder + ": not a file\n");
    EXPECT_EQ(ReadFileBytes(std::getenv("QUORVEL_SYSLOG_FILE")),
              "scheduled FTP sending: Unable to read " + folder + ": not a file\n");
    EXPECT_TRUE(Uploaded().empty());
    EXPECT_EQ(ReadFileBytes(g_.PathTrsn), kPunches);
}

// A setup.ini that is no file to read stops the windowless start with its
// name: read as all defaults, the punches would go to the default host.
TEST_F(OneTerminalTest, ASetupIniThatIsNoFileStopsTheWindowlessStart) {
    const std::string setupIni = SetupIniIn(GetUserDataDir());
    fs::remove(setupIni);
    ASSERT_EQ(::mkfifo(setupIni.c_str(), 0600), 0);
    WriteFileBytes(g_.PathTrsn, kPunches);
    EXPECT_EQ(ExitStatus(Start(false)), 1);
    EXPECT_EQ(Stderr(0), "Quorvel: Unable to read " + setupIni + ": not a file\n");
    EXPECT_EQ(ReadFileBytes(std::getenv("QUORVEL_SYSLOG_FILE")),
              "scheduled FTP sending: Unable to read " + setupIni + ": not a file\n");
    EXPECT_EQ(ReadFileBytes(g_.PathTrsn), kPunches);
}

// An FtpTls value that is not understood is said at every start, and the
// sending goes over TLS all the same: to a server without TLS, nothing.
TEST_F(OneTerminalTest, AnFtpTlsNotUnderstoodIsReportedAndNeverPlainText) {
    const std::string installation = root_ + "/installation.ini";
    WriteFileBytes(installation, "[Network]\nFtpTls=yes\n");
    const std::string refused = "Quorvel: " + installation +
                                ": FtpTls \"yes\" is not understood (off or required); FTP is sent over TLS (required)\n";
    WriteFileBytes(g_.PathTrsn, kPunches);

    EXPECT_EQ(ExitStatus(Start(false, installation)), 1);
    EXPECT_EQ(Stderr(0).rfind(refused, 0), 0u) << Stderr(0);
    EXPECT_NE(Stderr(0).find("Requested SSL level failed"), std::string::npos) << Stderr(0);
    EXPECT_TRUE(server_.ReceivedLine("AUTH TLS"));
    EXPECT_FALSE(server_.Received("USER"));
    EXPECT_FALSE(server_.Received("PASS"));
    EXPECT_EQ(ReadFileBytes(g_.PathTrsn), kPunches);
    const std::string logged = ReadFileBytes(std::getenv("QUORVEL_SYSLOG_FILE"));
    EXPECT_EQ(logged.rfind("installation settings: " + refused.substr(9), 0), 0u) << logged;

    // The start with windows says it too.
    server_.ForgetCommands();
    const pid_t windowed = Start(true, installation);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(root_ + "/stderr-1") && Stderr(1).find(refused) != std::string::npos; }));
    EXPECT_TRUE(WaitFor([&] { return server_.ReceivedLine("AUTH TLS"); }));
    EXPECT_FALSE(server_.Received("PASS"));
    EXPECT_TRUE(Running(windowed));
}

// The windows are a library beside the program (../lib/quorvel/windows/). A copy of
// the program without it still sends without a display; with one, it says
// which file it could not load, and ends.
TEST_F(OneTerminalTest, WithoutTheWindowLibraryOnlyTheWindowlessStartWorks) {
    const std::string program = MakeFolder(root_ + "/copy/bin") + "/quorvel";
    fs::copy_file(QUORVEL_PROGRAM, program);
    fs::permissions(program, fs::perms::owner_all);
    const std::string installation = root_ + "/installation.ini";
    WriteFileBytes(installation, "[Network]\n");

    WriteFileBytes(g_.PathTrsn, kPunches);
    EXPECT_EQ(ExitStatus(Start(false, installation, program)), 0) << Stderr(0);
    EXPECT_EQ(Uploaded(), std::vector<std::string>{kPunches});

    EXPECT_EQ(ExitStatus(Start(true, installation, program)), 1);
    const std::string missing = root_ + "/copy/bin/../lib/quorvel/windows/quorvel-windows.so";
    EXPECT_EQ(Stderr(1).rfind("Quorvel: the windows cannot be opened: " + missing + ": ", 0), 0u) << Stderr(1);
    const std::string logged = ReadFileBytes(std::getenv("QUORVEL_SYSLOG_FILE"));
    EXPECT_EQ(logged.rfind("start with windows: the windows cannot be opened: " + missing, 0), 0u) << logged;
}

// The lock belongs to the folder, not to the path that names it.
TEST(SingleInstanceLock, AFolderReachedThroughALinkIsTheSameFolder) {
    const std::string data = MakeFolder(GetTempDirectory() + "real-data");
    const std::string linked = GetTempDirectory() + "linked-data";
    fs::create_directory_symlink(data, linked);
    SingleInstanceLock first(data);
    ASSERT_FALSE(first.HeldByAnother());
    const SingleInstanceLock second(linked);
    EXPECT_TRUE(second.HeldByAnother());
    EXPECT_FALSE(second.HeldByOtherUser());
    EXPECT_EQ(second.Problem(), "");
}

// Another user's hold is told apart from this user's own terminal.
TEST(SingleInstanceLock, AnotherUsersHoldIsNamedAndDoesNotCount) {
    if (!RunningAsRoot()) GTEST_SKIP() << "another user's process needs root";
    const std::string data = MakeFolder(GetTempDirectory() + "data");
    const pid_t squatter = HoldAsOtherUser(data);
    ASSERT_GT(squatter, 0);
    const SingleInstanceLock lock(data);
    EXPECT_FALSE(lock.HeldByAnother());
    EXPECT_TRUE(lock.HeldByOtherUser());
    EXPECT_EQ(lock.Problem(), "the terminal lock of " + data +
                                  " is held by the user with uid 65534 (the folder lets other users open it); the "
                                  "terminal opens all the same");
    KillChild(squatter);
}

// The holder as /proc shows it: the line with the folder's device and inode,
// else one with its inode alone; a holder outside this PID namespace, or
// whose status cannot be read, is hidden (-2); none is -1.
TEST(SingleInstanceLock, FindsTheHolderInProcLocks) {
    const std::string proc = MakeFolder(GetTempDirectory() + "proc");
    MakeFolder(proc + "/41");
    WriteFileBytes(proc + "/41/status", "Name:\tquorvel\nUid:\t1000\t1000\t1000\t1000\n");
    MakeFolder(proc + "/42");
    WriteFileBytes(proc + "/42/status", "Name:\tother\nUid:\t1001\t1001\t1001\t1001\n");
    const dev_t device = makedev(8, 1);
    const std::vector<std::pair<std::string, long>> cases = {
        {"1: FLOCK  ADVISORY  WRITE 41 08:01:777 0 EOF\n", 1000},
        {"1: POSIX  ADVISORY  WRITE 42 08:01:777 0 EOF\n1: FLOCK  ADVISORY  WRITE 41 08:01:778 0 EOF\n", -1},
        {"1: FLOCK  ADVISORY  WRITE 42 00:2a:777 0 EOF\n2: FLOCK  ADVISORY  WRITE 41 08:01:777 0 EOF\n", 1000},
        {"1: FLOCK  ADVISORY  WRITE 42 00:2a:777 0 EOF\n", 1001},
        {"1: FLOCK  ADVISORY  WRITE 41 08:01:777 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 42 08:01:777 0 EOF\n", 1000},
        {"1: FLOCK  ADVISORY  WRITE 0 08:01:777 0 EOF\n", -2},
        {"1: FLOCK  ADVISORY  WRITE 43 08:01:777 0 EOF\n", -2},
        {"", -1},
    };
    for (const auto& [locks, uid] : cases) {
        WriteFileBytes(proc + "/locks", locks);
        EXPECT_EQ(FlockHolderUid(device, 777, proc), uid) << locks;
    }
}

// The lock itself: one holder per user and data folder; a check that cannot
// be made (no descriptor left here) counts as held, and says why.
TEST(SingleInstanceLock, OneHolderPerDataFolderAndHeldWhenUnchecked) {
    const std::string data = MakeFolder(GetTempDirectory() + "data");
    MakeFolder(data + "-other");
    {
        SingleInstanceLock first(data);
        EXPECT_FALSE(first.HeldByAnother());
        SingleInstanceLock second(data);
        EXPECT_TRUE(second.HeldByAnother());
        EXPECT_EQ(second.Problem(), "");
        EXPECT_FALSE(SingleInstanceLock(data + "-other").HeldByAnother());
        first.Release();
        EXPECT_FALSE(SingleInstanceLock(data).HeldByAnother());
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_NOFILE, &none);
        const SingleInstanceLock unchecked(data);
        ::_exit(unchecked.HeldByAnother() && unchecked.Problem().find("terminal lock") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
