// The FTP sending of a 1 MiB transactions file to a local pyftpdlib server,
// plain FTP and FTP over TLS in the same run, so that the price of TLS reads
// as a ratio of the two figures (the aim: FTPS within twice plain FTP).
// Each iteration writes the file, sends it (login, backup copy, upload,
// deletion) and, outside the timing, clears the server and the backups.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "TestCertificates.h"
#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "config/TlsSettings.h"
#include "punchfiles/SendTrsnByFtp.h"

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

std::string Punches() {
    std::string data;
    for (int i = 0; data.size() < kFileSize; ++i)
        data += "20240305,080709,1,000," + std::to_string(100000 + i) + ",00,0,1,000123,00-1A-2B-3C-4D-5E\r\n";
    data.resize(kFileSize);
    return data;
}

void BM_Send1MiB(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    const bool passive = state.range(1) != 0;
    const std::string run = Root() + (tls ? "/ftps" : "/ftp") + (passive ? "-passive" : "-active");
    const std::string home = MakeFolder(run + "/home");
    MakeFolder(home + "/in");
    static const TestCertificates certs(Root() + "/certs");
    std::vector<std::string> options;
    if (tls) options = {"--certfile", certs.Server()};
    const LocalFtpServer server(home, run + "/commands.log", "clock", "secret", options);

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
        WriteFileBytes(g.PathTrsn, punches);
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
