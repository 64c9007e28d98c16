#pragma once
// A real FTP server (pyftpdlib, Debian's python3-pyftpdlib) in a child
// process on 127.0.0.1, for the length of a test.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Hermetic.h"

// One user whose home is `home`; every command received is logged to `log`.
// `options` go to ftp_test_server.py as they are (for example
// {"--read-limit", "65536"} for a slow line).
class LocalFtpServer {
public:
    LocalFtpServer(const std::string& home, const std::string& log, const std::string& user,
                   const std::string& password, const std::vector<std::string>& options = {})
        : log_(log) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {"/usr/bin/python3", FTP_TEST_SERVER, "--home", home, "--user", user,
                                         "--password", password, "--log", log};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (pid_ < 0 || line.rfind("READY ", 0) != 0) {
            Stop();
            throw std::runtime_error("the FTP test server did not start: " + line);
        }
        port_ = std::stoi(line.substr(6));
    }
    ~LocalFtpServer() { Stop(); }
    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    int port() const { return port_; }

    // The commands received so far, one per line, the password masked.
    std::vector<std::string> Commands() const {
        std::vector<std::string> lines;
        if (!std::filesystem::exists(log_)) return lines;
        std::istringstream in(ReadFileBytes(log_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool ReceivedLine(const std::string& line) const {
        const std::vector<std::string> lines = Commands();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool Received(const std::string& verb) const {
        for (const std::string& line : Commands())
            if (line.substr(0, line.find(' ')) == verb) return true;
        return false;
    }
    void ForgetCommands() const { std::filesystem::remove(log_); }

private:
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

