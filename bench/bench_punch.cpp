// The cost of keeping an Offline punch: the whole delivery (lock, writability
// check, append, fsync) against a bare write + fsync of the same line.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "BenchFolder.h"
#include "config/GlobalVar.h"
#include "serverlink/HttpClient.h"
#include "terminal/Punch.h"

namespace {

const std::string kRecord = "20240115,083000,1,000,4711,00,0,1,T01,00-0C-29-3E-5B-71";

std::string BenchFolder() {
    static const std::string dir = NewBenchFolder();
    return dir;
}

void BM_OfflineDeliverPunch(benchmark::State& state) {
    GlobalVar g;
    g.Modalita = 2;
    g.PathTrsn = BenchFolder() + "/transactions.txt";
    CurlHttpClient http;
    for (auto _ : state) benchmark::DoNotOptimize(DeliverPunch(g, kRecord, http, "/nonexistent"));
    unlink(g.PathTrsn.c_str());
}

void BM_BareWriteFsync(benchmark::State& state) {
    const std::string path = BenchFolder() + "/bare.txt";
    const std::string line = kRecord + "\r\n";
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        ::fsync(fd);
        ::close(fd);
    }
    unlink(path.c_str());
}

}  // namespace

BENCHMARK(BM_OfflineDeliverPunch);
BENCHMARK(BM_BareWriteFsync);
BENCHMARK_MAIN();
