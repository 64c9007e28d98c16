// The main window loads and saves the settings at every showing. One
// LoadGlobalVar + SaveGlobalVar, with unchanged settings (no replacement) and
// with one changed value (one replacement), against the floor under the
// latter: one atomic replacement of the same file with the same bytes. Both report the fsync and
// fdatasync calls they make per iteration ("syncs"), counted by the two
// functions below, which stand in front of the C library's for this program.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/AtomicFile.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "platform/StartupIntegration.h"

namespace {

std::atomic<long> syncCalls{0};

template <typename Fn>
Fn RealFunction(const char* name) {
    static_assert(sizeof(Fn) == sizeof(void*));
    void* symbol = ::dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) std::abort();
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = RealFunction<int (*)(int)>("fsync");
    ++syncCalls;
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = RealFunction<int (*)(int)>("fdatasync");
    ++syncCalls;
    return real(fd);
}

namespace {

struct NoSystemChanges final : StartupIntegration {
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

InstallationSettings Installation() {
    InstallationSettings s;
    s.HttpHost = "www.example.test";
    s.FtpHost = "ftp.example.test";
    s.FtpPassword = "ftp-default";
    return s;
}

// A private data folder (never the user's own) holding a setup.ini that a
// first start has written. The folder is on the disk of /var/tmp, where fsync
// costs what it costs on a terminal, not on a memory file system.
const std::string& SetupIni() {
    static const std::string path = [] {
        static char dir[] = "/var/tmp/quorvel-bench-XXXXXX";
        if (::mkdtemp(dir) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(dir); });
        ::setenv("XDG_DATA_HOME", dir, 1);
        GlobalVar g;
        NoSystemChanges startup;
        LoadGlobalVar(g, Installation());
        SaveGlobalVar(g, startup);
        return g.PathIni;
    }();
    return path;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReportSyncs(benchmark::State& state, long before) {
    state.counters["syncs"] =
        benchmark::Counter(static_cast<double>(syncCalls - before), benchmark::Counter::kAvgIterations);
}

void BM_LoadAndSaveGlobalVar(benchmark::State& state) {
    const std::string& path = SetupIni();
    const std::string bytes = FileBytes(path);
    GlobalVar g;
    NoSystemChanges startup;
    const long before = syncCalls;
    for (auto _ : state) {
        LoadGlobalVar(g, Installation());
        SaveGlobalVar(g, startup);
    }
    ReportSyncs(state, before);
    if (FileBytes(path) != bytes) state.SkipWithError("the save changed the file");
}

// As above, but every save changes one value (as a save after the settings
// window does), so every save replaces the file.
void BM_LoadAndSaveGlobalVarChanged(benchmark::State& state) {
    SetupIni();
    GlobalVar g;
    NoSystemChanges startup;
    const long before = syncCalls;
    bool odd = false;
    for (auto _ : state) {
        LoadGlobalVar(g, Installation());
        g.Seriale = (odd = !odd) ? "T01" : "T02";
        SaveGlobalVar(g, startup);
    }
    ReportSyncs(state, before);
}

void BM_OneAtomicWrite(benchmark::State& state) {
    const std::string& path = SetupIni();
    const std::string bytes = FileBytes(path);
    const long before = syncCalls;
    for (auto _ : state) {
        if (!ReplaceFileAtomically(path, bytes, 0600)) state.SkipWithError("the write failed");
    }
    ReportSyncs(state, before);
}

}  // namespace

BENCHMARK(BM_LoadAndSaveGlobalVar)->UseRealTime();
BENCHMARK(BM_LoadAndSaveGlobalVarChanged)->UseRealTime();
BENCHMARK(BM_OneAtomicWrite)->UseRealTime();
BENCHMARK_MAIN();
