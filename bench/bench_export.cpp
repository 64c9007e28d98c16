// The export of a date range over a 1 000 000-line transactions file
// against awk -F, '$1>=FIRST && $1<=LAST' writing the same lines from the
// same file, in the same run. A plain read-and-count of the lines is the
// floor any line-by-line reader sits on.
#include "BenchFolder.h"
#include "common/DateTime.h"
#include "punchfiles/ExportRange.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kLines = 1000000;
constexpr std::int32_t kFirst = 20240301;
constexpr std::int32_t kLast = 20240331;

struct Files {
    std::string dir, trsn, exported, awked;
};

// Punches over two years, 1370 a day, each line as the terminal writes it.
const Files& TheFiles() {
    static const Files files = [] {
        const std::string dir = NewBenchFolder();
        Files f{dir, dir + "/transactions.txt", dir + "/export.txt", dir + "/awk.txt"};
        FILE* out = std::fopen(f.trsn.c_str(), "wb");
        const TDateTime start = EncodeDateTime({2023, 6, 1, 0, 0, 0, 0});
        for (int i = 0; i < kLines; ++i) {
            const TDateTime moment = IncSecond(start, static_cast<std::int64_t>(i) * 63);
            const std::string line = FormatDateTime("yyyymmdd,hhnnss", moment) + (i % 2 ? ",1" : ",0") + ",000," +
                                     std::to_string(100000 + i % 5000) + ",00,0,1,T01,AA-BB-CC-DD-EE-FF\r\n";
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fclose(out);
        return f;
    }();
    return files;
}

// awk writing its lines to a file: an argument vector, no shell.
void RunAwk(const Files& f) {
    const std::string program = "$1>=" + std::to_string(kFirst) + " && $1<=" + std::to_string(kLast);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, f.awked.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>("awk"), const_cast<char*>("-F,"), const_cast<char*>(program.c_str()),
                    const_cast<char*>(f.trsn.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "awk", &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
    return bytes;
}

void BM_ExportTrsnRange(benchmark::State& state) {
    const Files& f = TheFiles();
    std::size_t count = 0;
    for (auto _ : state) count = ExportTrsnRange(f.trsn, f.exported, kFirst, kLast);
    state.counters["lines"] = static_cast<double>(count);
    // Both programs must have written the same bytes, or the race is void.
    RunAwk(f);
    if (ReadAll(f.exported) != ReadAll(f.awked)) state.SkipWithError("the export and awk differ");
}

void BM_Awk(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state) RunAwk(f);
}

void BM_ReadAndCountLines(benchmark::State& state) {
    static char buffer[1 << 20];
    for (auto _ : state) {
        const int fd = ::open(TheFiles().trsn.c_str(), O_RDONLY);
        std::size_t lines = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p))); ++p)
                ++lines;
        ::close(fd);
        benchmark::DoNotOptimize(lines);
    }
}

}  // namespace

BENCHMARK(BM_ExportTrsnRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Awk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndCountLines)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
