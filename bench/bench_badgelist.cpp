// The badge list with 50 000 badges, without the window: loading the file
// into the grid (opening the window), and an insert and a delete, each with
// the save (written, fsync, renamed) and the reload that follow it.
// The load empties the grid at once; emptying it row by row is measured for
// comparison.
#include "badges/BadgeList.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBadges = 50000;

// A fresh folder holding a badge file of kBadges lines.
std::string FreshBadgeFile() {
    char dir[] = "/tmp/quorvel-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    std::string file = std::string(dir) + "/badge.txt";
    std::string content;
    for (int i = 0; i < kBadges; ++i) content += std::to_string(10000000 + i) + ";COGNOME;NOME\r\r\n";
    FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    return file;
}

void BM_LoadStrGrid(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    BadgeGrid grid;
    for (auto _ : state) {
        LoadStrGrid(grid, path);
        benchmark::DoNotOptimize(grid.Rows.data());
    }
    state.counters["rows"] = grid.RowCount();
}

// For reference: emptying a loaded grid by deleting its rows one by one from
// the top, as the load's first step is written, instead of at once.
void BM_EmptyRowByRow(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    BadgeGrid grid;
    for (auto _ : state) {
        state.PauseTiming();
        LoadStrGrid(grid, path);
        state.ResumeTiming();
        const int rows = grid.RowCount();
        for (int i = 0; i < rows; ++i) DeleteGridRow(grid, i);
        benchmark::DoNotOptimize(grid.Rows.data());
    }
}

void BM_InsertSaveReload(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    BadgeGrid grid;
    LoadStrGrid(grid, path);
    int next = 90000000;
    for (auto _ : state) {
        InsertBadge(grid, path, {std::to_string(next++), "rossi", "mario"});
        LoadStrGrid(grid, path);
    }
}

void BM_DeleteSaveReload(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    BadgeGrid grid;
    LoadStrGrid(grid, path);
    for (auto _ : state) {
        DeleteBadge(grid, path, 1);
        LoadStrGrid(grid, path);
    }
}

}  // namespace

BENCHMARK(BM_LoadStrGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRowByRow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertSaveReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSaveReload)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
