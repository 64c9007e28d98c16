// The FTP sending of a 1 MiB transactions file to a local pyftpdlib server.
// BM_Send1MiB: plain FTP and FTP over TLS in the same run, so that the price
// of TLS reads as a ratio of the two figures (the aim: FTPS within twice
// plain FTP). Each iteration writes the file, sends it (login, backup copy,
// upload, deletion) and, outside the timing, clears the server and the
// backups.
// BM_WindowlessVsCurl: the windowless program as cron starts it (`quorvel
// ciao`, its start included) sending in passive mode, plain or over TLS,
// beside its reference run right after it on the same server and file:
// `curl -T` (passive, curl's default) or `curl --ssl-reqd -T`. Wall time and
// CPU (user + system) of each, min and median over the rounds, the median
// and the largest ratio of a round, and how many rounds kept both ratios
// within 1.5. Each round's figures go to standard error.
#include "ChildRun.h"
#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "TestCertificates.h"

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
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileSize = 1024 * 1024;

// A new second at every reading, so that no backup name repeats.
class SteppingClock final : public Clock {
public:
    TDateTime Now() const override {
        next_ = IncSecond(next_, 1);
        return next_;
    }

private:
    mutable TDateTime next_ = EncodeDateTime({2024, 3, 5, 8, 0, 0, 0});
};

// A private folder for the run, under TMPDIR (or /tmp).
const std::string& Root() {
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-bench-ftps-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return root;
}

// The test certificates, made once for the run.
const TestCertificates& Certs() {
    static const TestCertificates certs(Root() + "/certs");
    return certs;
}

std::string Punches() {
    std::string data;
    for (int i = 0; data.size() < kFileSize; ++i)
        data += "20240305,080709,1,000," + std::to_string(100000 + i) + ",00,0,1,000123,00-1A-2B-3C-4D-5E\r\n";
    data.resize(kFileSize);
    return data;
}

// The transactions file of a round. The terminal's is always on disk (every
// punch fsyncs its line), so this one is too before the sending starts.
void WritePunches(const std::string& path, const std::string& punches) {
    WriteFileBytes(path, punches);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
}

// The test FTP server of a run, user "clock", over TLS or plain, serving
// `run`/home with its folder "in".
std::unique_ptr<LocalFtpServer> StartServer(const std::string& run, bool tls) {
    const std::string home = MakeFolder(run + "/home");
    MakeFolder(home + "/in");
    std::vector<std::string> options;
    if (tls) options = {"--certfile", Certs().Server()};
    return std::make_unique<LocalFtpServer>(home, run + "/commands.log", "clock", "secret", options);
}

void BM_Send1MiB(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    const bool passive = state.range(1) != 0;
    const std::string run = Root() + (tls ? "/ftps" : "/ftp") + (passive ? "-passive" : "-active");
    const std::string home = run + "/home";
    const TestCertificates& certs = Certs();
    const auto served = StartServer(run, tls);
    const LocalFtpServer& server = *served;

    GlobalVar g;
    g.Host = "127.0.0.1";
    g.Port = server.port();
    g.Username = "clock";
    g.Password = "secret";
    g.Timeout = 30;
    g.PassiveMode = passive;
    g.Dir = "in";
    g.Seriale = "000123";
    g.DirTrsn = MakeFolder(run + "/data");
    g.PathTrsn = g.DirTrsn + "/transactions.txt";
    const TlsSettings settings{tls ? FtpTls::Required : FtpTls::Off, certs.Authority(), ""};
    const std::string punches = Punches();
    SteppingClock clock;

    for (auto _ : state) {
        state.PauseTiming();
        WritePunches(g.PathTrsn, punches);
        state.ResumeTiming();
        if (!SendTrsnByFtp(g, clock, settings)) state.SkipWithError("not sent");
        state.PauseTiming();
        fs::remove_all(g.DirTrsn + "/backup");
        for (const auto& entry : fs::directory_iterator(home + "/in")) fs::remove(entry.path());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
    server.ForgetCommands();
}
double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double Max(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

class NoStartup final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

void BM_WindowlessVsCurl(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    const std::string run = Root() + (tls ? "/windowless-ftps" : "/windowless-ftp");
    const std::string home = run + "/home";
    const TestCertificates& certs = Certs();
    const auto served = StartServer(run, tls);
    const LocalFtpServer& server = *served;

    // The program's own settings and installation file, for it and the children.
    const std::string user = MakeFolder(run + "/user");
    setenv("HOME", user.c_str(), 1);
    setenv("XDG_DATA_HOME", (user + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (user + "/.config").c_str(), 1);
    setenv("QUORVEL_SYSLOG_FILE", (run + "/syslog.log").c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    std::string installation = ReadFileBytes(QUORVEL_SOURCE_DATA_DIR "/installation.ini");
    const std::size_t off = installation.find("FtpTls=off");
    if (off == std::string::npos) std::abort();
    installation.replace(off, 10, tls ? "FtpTls=required\nCaFile=" + certs.Authority() : "FtpTls=off");
    WriteFileBytes(run + "/installation.ini", installation);
    setenv("QUORVEL_INSTALLATION_FILE", (run + "/installation.ini").c_str(), 1);
    GlobalVar g;
    LoadGlobalVar(g, LoadInstallationSettings());
    g.PrimoAvvio = false;
    g.ExportFTP = true;
    g.Host = "127.0.0.1";
    g.Port = server.port();
    g.Username = "clock";
    g.Password = "secret";
    g.PassiveMode = true;
    g.Dir = "in";
    g.Seriale = "000123";
    NoStartup none;
    SaveGlobalVar(g, none);

    const std::string punches = Punches();
    const std::string file = run + "/curl-upload.txt";
    WriteFileBytes(file, punches);
    const std::string url = "ftp://clock:secret@127.0.0.1:" + std::to_string(server.port()) + "/in/curl.txt";
    std::vector<std::string> curl = {"curl", "-s", "-S"};
    if (tls) curl.insert(curl.end(), {"--ssl-reqd", "--cacert", certs.Authority()});
    curl.insert(curl.end(), {"-T", file, url});
    const auto clearServer = [&] {
        int files = 0;
        for (const auto& entry : fs::directory_iterator(home + "/in")) files += fs::remove(entry.path()) ? 1 : 0;
        return files;
    };

    // One sending and one upload by curl; false (with the reason given to
    // the benchmark) when either did not arrive.
    const auto round = [&](ChildRun& sending, ChildRun& reference) {
        WritePunches(g.PathTrsn, punches);
        sending = RunChild({QUORVEL_PROGRAM, "ciao"});
        fs::remove_all(g.DirTrsn + "/backup");
        const bool sent = sending.wallMs >= 0 && clearServer() == 1 && !HasUndeliveredTrsn(g.PathTrsn);
        reference = RunChild(curl);
        const bool uploaded = reference.wallMs >= 0 && clearServer() == 1;
        if (!sent || !uploaded) state.SkipWithError(sent ? "curl uploaded nothing" : "the windowless program sent nothing");
        return sent && uploaded;
    };
    // A round before the timed ones: the server's first connection (its own
    // start-up work) would otherwise fall on the first round's sending alone.
    ChildRun sending, reference;
    if (!round(sending, reference)) return;

    std::vector<double> wall, cpu, curlWall, curlCpu, wallRatio, cpuRatio;
    int within = 0;
    for (auto _ : state) {
        if (!round(sending, reference)) return;
        wall.push_back(sending.wallMs);
        cpu.push_back(sending.cpuMs);
        curlWall.push_back(reference.wallMs);
        curlCpu.push_back(reference.cpuMs);
        wallRatio.push_back(sending.wallMs / reference.wallMs);
        cpuRatio.push_back(sending.cpuMs / reference.cpuMs);
        within += wallRatio.back() <= 1.5 && cpuRatio.back() <= 1.5 ? 1 : 0;
        std::fprintf(stderr, "%s round %zu: wall %.1f ms (curl %.1f, x%.2f), cpu %.1f ms (curl %.1f, x%.2f)\n",
                     tls ? "ftps" : "ftp passive", wall.size(), sending.wallMs, reference.wallMs, wallRatio.back(),
                     sending.cpuMs, reference.cpuMs, cpuRatio.back());
    }
    // <what>_min/_med, curl_<what>_min/_med and <what>_x_med/_max.
    const auto report = [&state](const std::string& what, const std::vector<double>& own,
                                 const std::vector<double>& curlOwn, const std::vector<double>& ratio) {
        state.counters[what + "_min"] = Min(own);
        state.counters[what + "_med"] = Median(own);
        state.counters["curl_" + what + "_min"] = Min(curlOwn);
        state.counters["curl_" + what + "_med"] = Median(curlOwn);
        state.counters[what + "_x_med"] = Median(ratio);
        state.counters[what + "_x_max"] = Max(ratio);
    };
    report("wall", wall, curlWall, wallRatio);
    report("cpu", cpu, curlCpu, cpuRatio);
    state.counters["rounds_within_1_5"] = within;
}
BENCHMARK(BM_WindowlessVsCurl)->ArgNames({"tls"})->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// {TLS, passive}. libcurl before 8.0.0 sends FTPS over a passive data
// connection whatever the mode (serverlink/CurlTls.h).
BENCHMARK(BM_Send1MiB)
    ->ArgNames({"tls", "passive"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Root());
    return 0;
}
