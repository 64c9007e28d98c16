#pragma once
// Starting a program of ours (or a helper such as Xvfb) as a child process of
// a test, with an argument vector and an environment of the test's choosing,
// and waiting for things to happen without any timing assertion.
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// Polls until `done` holds; false after a minute.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// This process's environment with `changes` applied: a value replaces or
// adds the variable, an empty value removes it.
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        if (!changes.contains(var.substr(0, var.find('=')))) env.push_back(var);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

// Starts argv[0] (looked up on PATH when it holds no "/") with `env`; its
// standard error goes to `errFile` (none when empty). `keepFd`, when not -1,
// stays open in the child. `prepare`, when given, runs first in the child
// (a change of user, limits, folders). The child dies with the test. The pid.
inline pid_t StartChild(const std::vector<std::string>& args, std::vector<std::string> env,
                        const std::string& errFile = {}, int keepFd = -1, const std::function<void()>& prepare = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (prepare) prepare();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // after `prepare`: a change of user clears it
        if (!errFile.empty()) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
        }
        if (keepFd != -1) ::fcntl(keepFd, F_SETFD, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status once the child ended by itself; -1 when it did not end
// normally within a minute (it is then still running).
inline int ExitStatusOf(pid_t pid) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a child this test started and collects it.
inline void KillChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
