// No program of ours leaves a core file when it crashes: one would hold the
// settings (the FTP password among them) and the day's punches, readable by
// whoever finds it in the working folder.
#include "ChildProcess.h"
#include "Hermetic.h"
#include "OtherUser.h"

#include "common/FileHelpers.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the program as the other user (when root) in `folder`, with core
// files allowed and standard input from `in`.
pid_t StartAsOtherUser(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& folder, int in) {
    return StartChild(args, env, {}, -1, [&] {
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
        if (!BecomeOtherUser() || ::dup2(in, STDIN_FILENO) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    });
}

// The kernel gives the entries in /proc of a process that may not dump to
// root, and our programs run as another user here. As root, the program must
// also be running already (between fork and exec the child cannot dump either).
bool LooksNotDumpable(pid_t pid, const std::string& program) {
    struct stat st {};
    const std::string proc = "/proc/" + std::to_string(pid);
    if (::stat((proc + "/status").c_str(), &st) != 0 || st.st_uid != 0) return false;
    if (!RunningAsRoot()) return true;
    std::error_code ec;
    return fs::read_symlink(proc + "/exe", ec) == fs::canonical(program);
}

// Inside execve the new program is already named in /proc while the old
// process's "not dumpable" still holds, for a moment, before the kernel
// makes it dumpable again and the program's own start runs. So the program
// counts as not dumpable only when it still looks so a while later: by then
// it has long reached its wait for input.
bool RunsNotDumpable(pid_t pid, const std::string& program) {
    if (!LooksNotDumpable(pid, program)) return false;
    ::usleep(200 * 1000);
    return LooksNotDumpable(pid, program);
}

}  // namespace

TEST(CoreDumps, NoProgramOfOursWritesOne) {
    const std::string tmp = GetTempDirectory();
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    const fs::path tmpFolder = fs::path(tmp).parent_path();  // tmp ends with "/"
    fs::permissions(tmpFolder.parent_path(), open);          // the other user may pass
    fs::permissions(tmpFolder, open);
    const std::string folder = MakeFolder(tmp + "work");
    fs::permissions(folder, fs::perms::all);
    // The windowless start, finding no installation file, waits to write that
    // failure into its log: a FIFO no one reads.
    const std::string fifo = tmp + "syslog.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    fs::permissions(fifo, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    const std::vector<std::string> env = EnvironmentWith({{"HOME", folder},
                                                          {"XDG_DATA_HOME", folder},
                                                          {"DISPLAY", ""},
                                                          {"WAYLAND_DISPLAY", ""},
                                                          {"QT_QPA_PLATFORM", ""},
                                                          {"QUORVEL_INSTALLATION_FILE", tmp + "none.ini"},
                                                          {"QUORVEL_SYSLOG_FILE", fifo}});
    const std::vector<std::vector<std::string>> programs = {
        {QUORVEL_CONFIG_TOOL, "--file", folder + "/setup.ini", "set", "FTP", "Password", "-"},
        {QUORVEL_HASH_TOOL},
        {QUORVEL_PROGRAM},
    };
    for (const std::vector<std::string>& args : programs) {
        SCOPED_TRACE(args[0]);
        int in[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);  // kept open: the tools wait for a line
        const pid_t pid = StartAsOtherUser(args, env, folder, in[0]);
        ::close(in[0]);
        EXPECT_TRUE(WaitFor([&] { return RunsNotDumpable(pid, args[0]); }));
        ::kill(pid, SIGABRT);  // a crash
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(in[1]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
        EXPECT_FALSE(WCOREDUMP(status));
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{}) << "a core file, or a file written";
    }
}
