#include "platform/RunProgram.h"

#include "common/AtomicFile.h"
#include "common/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool MakePipe(UniqueFd& read, UniqueFd& write) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
}

// Reads both outputs until they close, the deadline passes or cancelFd
// becomes readable.
bool Collect(int outFd, int errFd, int cancelFd, std::string& out, std::string& err,
             std::chrono::steady_clock::time_point deadline) {
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int ready = ::poll(fds, 3, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[2].revents != 0) return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    return true;
}

// The process groups of the programs running now, killed when this process
// calls exit() before they are done.
std::mutex runningMutex;
std::set<pid_t>& Running() {
    static auto* running = new std::set<pid_t>;  // never destroyed: exit handlers use it
    return *running;
}

void KillRunning() {
    std::lock_guard lock(runningMutex);
    for (const pid_t group : Running()) ::kill(-group, SIGKILL);
}

void Track(pid_t group) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(KillRunning); });
    std::lock_guard lock(runningMutex);
    Running().insert(group);
}

void Untrack(pid_t group) {
    std::lock_guard lock(runningMutex);
    Running().erase(group);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds,
                         int cancelFd) {
    ProgramResult result;
    if (argv.empty()) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);

    // The input waits in an anonymous file: the program reads it at its own
    // pace, and a program that stops reading early cannot block us.
    UniqueFd in(::memfd_create("quorvel-input", MFD_CLOEXEC));
    if (in.get() < 0 || !WriteAll(in.get(), input) || ::lseek(in.get(), 0, SEEK_SET) != 0) return result;
    UniqueFd outRead, outWrite, errRead, errWrite;
    if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) return result;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A group of its own, so that a kill also ends what the program started.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    Track(pid);
    result.started = true;
    outWrite.Close();
    errWrite.Close();
    in.Close();

    const bool finished = Collect(outRead.get(), errRead.get(), cancelFd, result.out, result.err, deadline);
    if (!finished) ::kill(-pid, SIGKILL);
    Untrack(pid);  // before the wait: once reaped, its number may be another's
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (finished && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}
