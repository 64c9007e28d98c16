// The CPU one sending of a 1 MB transactions file costs against a local FTP
// server (pyftpdlib), beside `curl -T` uploading the same file to the same
// server in the same run: the counter cpu_ms is user + system time per
// sending. Measured: the sending in this process; the windowless program
// (its start included; with ExportFTP off it gives that start alone); curl
// as a child process (its start included; `curl -V` gives that start alone).
#include "LocalFtpServer.h"

#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/TlsSettings.h"
#include "platform/StartupIntegration.h"
#include "punchfiles/SendTrsnByFtp.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr std::size_t kFileSize = 1000 * 1000;

double CpuMs(const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

struct Setup {
    std::string root;
    std::string punches;  // the 1 MB file's bytes
    LocalFtpServer* server = nullptr;
};

Setup& TheSetup() {
    static Setup setup = [] {
        char dir[] = "/tmp/quorvel-bench-ftp-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        Setup s;
        s.root = dir;
        std::filesystem::create_directories(s.root + "/home/in");
        std::filesystem::create_directories(s.root + "/data");
        for (int i = 0; s.punches.size() < kFileSize; ++i)
            s.punches += "20140305,080709,1,000," + std::to_string(100000 + i) + ",00,0,1,000123,00-1A-2B-3C-4D-5E\r\n";
        s.punches.resize(kFileSize);
        s.server = new LocalFtpServer(s.root + "/home", s.root + "/ftp.log", "clock", "secret");
        return s;
    }();
    return setup;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) std::abort();
}

// The sending's settings for the bench's server, its folder "in".
void PointAtServer(GlobalVar& g, const Setup& s) {
    g.Host = "127.0.0.1";
    g.Port = s.server->port();
    g.Username = "clock";
    g.Password = "secret";
    g.Dir = "in";
    g.Seriale = "000123";
}

// A clock a second further at each reading: every sending has a new name.
class SteppingClock final : public Clock {
public:
    TDateTime Now() const override { return next_ = IncSecond(next_, 1); }

private:
    mutable TDateTime next_ = EncodeDateTime({2014, 3, 5, 8, 0, 0, 0});
};

void BM_SendTrsnByFtp(benchmark::State& state) {
    Setup& s = TheSetup();
    GlobalVar g;
    PointAtServer(g, s);
    g.Timeout = 30;
    g.DirTrsn = s.root + "/data";
    g.PathTrsn = g.DirTrsn + "/transactions.txt";
    SteppingClock clock;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(g.PathTrsn, s.punches);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        state.ResumeTiming();
        if (!SendTrsnByFtp(g, clock, TlsSettings{})) state.SkipWithError("not sent");
        state.PauseTiming();
        getrusage(RUSAGE_SELF, &after);
        cpu += CpuMs(after) - CpuMs(before);
        std::filesystem::remove_all(g.DirTrsn + "/backup");
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

// A child process: its CPU, start included.
double RunCpuMs(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return CpuMs(usage);
}

void BM_CurlUpload(benchmark::State& state) {
    Setup& s = TheSetup();
    const std::string file = s.root + "/curl-upload.txt";
    WriteFile(file, s.punches);
    const std::string url = "ftp://clock:secret@127.0.0.1:" + std::to_string(s.server->port()) + "/in/curl.txt";
    // Active mode, as the terminal's default.
    const bool start = state.range(0) == 0;
    double cpu = 0;
    for (auto _ : state)
        cpu += start ? RunCpuMs({"curl", "-V"}) : RunCpuMs({"curl", "-s", "-S", "-P", "-", "-T", file, url});
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.SetLabel(start ? "curl -V (start alone)" : "curl -T");
}

class NoStartup final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

// The program started without a display, with its own data folder: it sends
// the transactions file when ExportFTP is on, and only starts otherwise.
void BM_WindowlessSending(benchmark::State& state) {
    Setup& s = TheSetup();
    const bool send = state.range(0) == 1;
    const std::string home = s.root + (send ? "/home-send" : "/home-start");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("QUORVEL_SYSLOG_FILE", (s.root + "/syslog.log").c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    GlobalVar g;
    LoadGlobalVar(g, LoadInstallationSettings());
    g.PrimoAvvio = false;
    g.ExportFTP = send;
    PointAtServer(g, s);
    NoStartup none;
    SaveGlobalVar(g, none);
    double cpu = 0;
    for (auto _ : state) {
        WriteFile(g.PathTrsn, s.punches);
        cpu += RunCpuMs({QUORVEL_PROGRAM});
        std::filesystem::remove_all(g.DirTrsn + "/backup");
        sleep(1);  // the next sending gets a name of its own
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.SetLabel(send ? "windowless sending" : "windowless start alone");
}

}  // namespace

BENCHMARK(BM_WindowlessSending)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SendTrsnByFtp)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_CurlUpload)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
