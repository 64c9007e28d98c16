// The badge list with 50 000 badges, without the window: loading the file
// into the grid (opening the window), and an insert and a delete, each with
// the save (written, fsync, renamed) and the reload that follow it.
// The load empties the grid at once; emptying it row by row is measured for
// comparison. The load into a new grid, as at the window's creation, has a
// plain read and split of the same file as its reference.
#include "BenchFolder.h"
#include "badges/BadgeList.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kBadges = 50000;

// A fresh folder holding a badge file of kBadges lines.
std::string FreshBadgeFile() {
    std::string file = NewBenchFolder() + "/badge.txt";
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

// The load as the badge list window's creation does it: into a new grid,
// which then goes away with its rows.
void BM_LoadStrGrid_NewGrid(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    for (auto _ : state) {
        BadgeGrid grid;
        LoadStrGrid(grid, path);
        benchmark::DoNotOptimize(grid.Rows.data());
    }
}

// The reference: a plain read of the whole file and a split of its lines
// into the same three fields, into a new table made as big as the file's
// count of lines.
void BM_PlainReadAndSplit(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    for (auto _ : state) {
        std::string bytes;
        FILE* in = std::fopen(path.c_str(), "rb");
        char buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        std::fclose(in);
        std::vector<std::array<std::string, 3>> rows;
        rows.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const std::size_t lf = rest.find('\n');
            std::string_view line = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
            line = line.substr(0, line.find('\r'));
            if (line.empty()) continue;
            std::array<std::string, 3> row;
            for (std::string& field : row) {
                const std::size_t semicolon = line.find(';');
                field = line.substr(0, semicolon);
                line = semicolon == std::string_view::npos ? std::string_view{} : line.substr(semicolon + 1);
            }
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
    }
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

// The import alone (read, written, fsync, renamed), without the reload.
void BM_ImportBadgeFile(benchmark::State& state) {
    const std::string path = FreshBadgeFile();
    const std::string source = FreshBadgeFile();
    for (auto _ : state) {
        if (!ImportBadgeFile(path, source)) std::abort();
    }
}

// The import's conversion of the file's text alone; a plain copy of the
// same bytes beside it.
std::string BadgeLines() {
    std::string content;
    for (int i = 0; i < kBadges; ++i) content += std::to_string(10000000 + i) + ";COGNOME;NOME\r\r\n";
    return content;
}
void BM_ImportedText(benchmark::State& state) {
    const std::string text = BadgeLines();
    std::vector<std::size_t> starts;
    for (auto _ : state) benchmark::DoNotOptimize(ImportedText(text, &starts));
}
void BM_CopyText(benchmark::State& state) {
    const std::string text = BadgeLines();
    std::string out;
    for (auto _ : state) {
        out.assign(text);
        benchmark::DoNotOptimize(out.data());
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
BENCHMARK(BM_LoadStrGrid_NewGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRowByRow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportBadgeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportedText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertSaveReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSaveReload)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
