// The CPU one sending of a 1 MB transactions file costs against a local FTP
// server (pyftpdlib), beside `curl -T` uploading the same file to the same
// server in the same run: the counters are user + system time in ms.
// BM_SendTrsnByFtp: the sending in this process. BM_WindowlessVsCurl: the
// windowless program as cron starts it (`quorvel ciao`, its start included),
// `curl -T` (its start included), the program with nothing to send and
// `curl -V` (each start alone), one of each in turn at every iteration so
// that all four meet the same load and the same warm caches; the medians
// (and the minimum of the sending and of `curl -T`), and `ratio`, the
// median of the sending's CPU over the `curl -T` run beside it. Passive
// mode and FTPS, wall time included: bench_ftps.
#include "ChildRun.h"
#include "LocalFtpServer.h"

#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/TlsSettings.h"
#include "platform/StartupIntegration.h"
#include "punchfiles/SendTrsnByFtp.h"
#include "punchfiles/TransactionsFile.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kFileSize = 1000 * 1000;

double CpuMs(const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

// The server, its folder and the 1 MB file, for the whole run; the folder
// goes at the end (every upload is a megabyte in it).
struct Setup {
    Setup() {
        char dir[] = "/tmp/quorvel-bench-ftp-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        root = dir;
        std::filesystem::create_directories(root + "/home/in");
        std::filesystem::create_directories(root + "/data");
        for (int i = 0; punches.size() < kFileSize; ++i)
            punches += "20140305,080709,1,000," + std::to_string(100000 + i) + ",00,0,1,000123,00-1A-2B-3C-4D-5E\r\n";
        punches.resize(kFileSize);
        server = std::make_unique<LocalFtpServer>(root + "/home", root + "/ftp.log", "clock", "secret");
    }
    ~Setup() {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Empties the server's folder "in" between uploads: how many files it held.
    int ForgetUploads() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root + "/home/in"))
            count += std::filesystem::remove(entry.path()) ? 1 : 0;
        return count;
    }

    std::string root;
    std::string punches;  // the 1 MB file's bytes
    std::unique_ptr<LocalFtpServer> server;
};

Setup& TheSetup() {
    static Setup setup;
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
        s.ForgetUploads();
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

// A child process: its CPU, start included; the bench stops when it fails.
double RunCpuMs(std::vector<std::string> args) {
    const ChildRun run = RunChild(std::move(args));
    if (run.cpuMs < 0) std::abort();
    return run.cpuMs;
}

class NoStartup final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

// HOME and the XDG folders under `home`, for this process and its children.
void UseHome(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
}

// Settings for the program started without a display with the data folder
// of `home`: it sends the transactions file when `send`, and only starts
// otherwise. Returns them.
GlobalVar PrepareHome(const Setup& s, const std::string& home, bool send) {
    UseHome(home);
    GlobalVar g;
    LoadGlobalVar(g, LoadInstallationSettings());
    g.PrimoAvvio = false;
    g.ExportFTP = send;
    PointAtServer(g, s);
    NoStartup none;
    SaveGlobalVar(g, none);
    return g;
}

void BM_WindowlessVsCurl(benchmark::State& state) {
    Setup& s = TheSetup();
    setenv("QUORVEL_SYSLOG_FILE", (s.root + "/syslog.log").c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    const std::string sendHome = s.root + "/home-send";
    const std::string startHome = s.root + "/home-start";
    const GlobalVar g = PrepareHome(s, sendHome, true);
    PrepareHome(s, startHome, false);
    const std::string file = s.root + "/curl-upload.txt";
    WriteFile(file, s.punches);
    const std::string url = "ftp://clock:secret@127.0.0.1:" + std::to_string(s.server->port()) + "/in/curl.txt";
    std::vector<double> sending, curl, start, curlStart, ratio;
    for (auto _ : state) {
        // Every run finds what the one before found: the transactions file,
        // no backup of the same name, an empty folder on the server.
        WriteFile(g.PathTrsn, s.punches);
        UseHome(sendHome);
        sending.push_back(RunCpuMs({QUORVEL_PROGRAM, "ciao"}));
        std::filesystem::remove_all(g.DirTrsn + "/backup");
        const bool sent = s.ForgetUploads() == 1 && !HasUndeliveredTrsn(g.PathTrsn);
        // Active mode, as the terminal's default.
        curl.push_back(RunCpuMs({"curl", "-s", "-S", "-P", "-", "-T", file, url}));
        const bool uploaded = s.ForgetUploads() == 1;
        UseHome(startHome);
        start.push_back(RunCpuMs({QUORVEL_PROGRAM, "ciao"}));
        curlStart.push_back(RunCpuMs({"curl", "-V"}));
        ratio.push_back(sending.back() / curl.back());
        if (!sent || !uploaded) {
            state.SkipWithError(sent ? "curl uploaded nothing" : "the windowless program sent nothing");
            break;
        }
    }
    state.counters["sending_ms"] = Median(sending);
    state.counters["sending_min_ms"] = *std::min_element(sending.begin(), sending.end());
    state.counters["curl_T_ms"] = Median(curl);
    state.counters["curl_T_min_ms"] = *std::min_element(curl.begin(), curl.end());
    state.counters["start_ms"] = Median(start);
    state.counters["curl_V_ms"] = Median(curlStart);
    state.counters["ratio"] = Median(ratio);
}

}  // namespace

BENCHMARK(BM_WindowlessVsCurl)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SendTrsnByFtp)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
