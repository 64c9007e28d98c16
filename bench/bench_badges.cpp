// BadgeExists runs on every keystroke of the badge field: the lookup over a
// 100 000-line badge file (hit on the last line, and a miss) against a plain
// memchr scan of the same bytes, the floor any line-by-line reader sits on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "BenchFolder.h"
#include "badges/BadgeFile.h"

namespace {

const std::string& BadgeFile() {
    static const std::string path = [] {
        std::string file = NewBenchFolder() + "/badge.txt";
        std::string content;
        for (int i = 0; i < 100000; ++i) content += std::to_string(10000000 + i) + ";COGNOME;NOME\r\r\n";
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

void BM_FindBadge_HitAtEnd(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FindBadge(BadgeFile(), "10099999"));
}

void BM_FindBadge_Miss(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FindBadge(BadgeFile(), "99999999"));
}

void BM_MemchrScan(benchmark::State& state) {
    static char buffer[1 << 16];
    for (auto _ : state) {
        int fd = ::open(BadgeFile().c_str(), O_RDONLY);
        std::size_t lines = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p)));) {
                ++lines;
                ++p;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(lines);
    }
}

}  // namespace

BENCHMARK(BM_FindBadge_HitAtEnd);
BENCHMARK(BM_FindBadge_Miss);
BENCHMARK(BM_MemchrScan);
BENCHMARK_MAIN();
