// The cost of a punch against what it cannot do without.
// Offline: the whole delivery (lock, writability check, append, fsync)
// against a bare write + fsync of the same line.
// Online, over loopback to a local HTTP server: the record built with the MAC
// address and DeliverPunch (probe, message with the MAC address, reply
// decoding) against two bare libcurl GETs of the same two addresses, each on
// a fresh handle, in interleaved batches, by wall time and by the process's
// CPU time (steadier when other work shares the machine).
#include "BenchFolder.h"
#include "InProcessCost.h"
#include "LocalHttpServer.h"

#include "config/GlobalVar.h"
#include "serverlink/HttpClient.h"
#include "serverlink/MacAddress.h"
#include "serverlink/OnlineMessage.h"
#include "terminal/Punch.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <curl/curl.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// The MAC address as a punch asks for it (kept until the links change), and
// read from sysfs each time.
void BM_GetMacAddress(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GetMacAddress());
}
void BM_ReadMacAddress(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadMacAddress(kSysClassNet));
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// A bare libcurl GET on a fresh handle.
void BareGet(const std::string& url) {
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
    if (curl_easy_perform(h) != CURLE_OK) std::abort();
    curl_easy_cleanup(h);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// Each iteration times a batch of punches and a batch of GET pairs, one right
// after the other, the order turning each time, so that a change of the
// machine's load falls on both alike. Counters: the median time of one of
// each in µs, the smallest and the median of the batches' ratios by wall and by CPU
// time, and the load average at the end. With `sysfsRoot` "/sys/class/net/" (the same
// tree, another name) the MAC address is read afresh at each call.
void OnlinePunchAgainstTwoGets(benchmark::State& state, const std::string& sysfsRoot) {
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/punch", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("esito=true<br>screen=TIMBRATURA ACCETTATA", "text/html");
        });
    });
    GlobalVar g;
    g.Modalita = 0;
    g.Master = server.Url("");
    g.OnlineMessage = "punch?trsn=$trsn$&id=$id$&mac=$mac$&db=$archivio$";
    g.Seriale = "T01";
    g.Database = "PRESENZE";
    CurlHttpClient http;
    const std::string probeUrl = g.Master + "/" + g.OnlineMessage;
    const auto punch = [&] {
        const std::string record =
            BuildTrsnRecord(TDateTime{1705307400000}, 1, "4711", g.Seriale, GetMacAddress(sysfsRoot));
        const PunchDelivery d = DeliverPunch(g, record, http, sysfsRoot);
        if (d.outcome.panel != OutcomePanel::Yes) std::abort();
    };
    const std::string messageUrl = OnlineMessageUrl(g, kRecord);
    const auto gets = [&] {
        BareGet(probeUrl);
        BareGet(messageUrl);
    };
    punch();  // libcurl loaded and the server's thread running before timing
    gets();
    constexpr int kBatch = 20;
    // Wall time and the process's CPU time (the server's thread included,
    // for both alike) of one run, in µs.
    struct Cost {
        double wall, cpu;
    };
    const auto timed = [](auto&& run) {
        const InProcessCost batch = TimeInProcess([&run] {
            for (int i = 0; i < kBatch; ++i) run();
        });
        return Cost{batch.wallMs * 1000 / kBatch, batch.cpuMs * 1000 / kBatch};
    };
    std::vector<double> punches, pairs, ratios, cpuRatios;
    for (auto _ : state) {
        const bool punchFirst = punches.size() % 2 == 0;
        const Cost first = punchFirst ? timed(punch) : timed(gets);
        const Cost second = punchFirst ? timed(gets) : timed(punch);
        const Cost punchCost = punchFirst ? first : second, getsCost = punchFirst ? second : first;
        state.SetIterationTime((punchCost.wall + getsCost.wall) * kBatch / 1e6);
        punches.push_back(punchCost.wall);
        pairs.push_back(getsCost.wall);
        ratios.push_back(punchCost.wall / getsCost.wall);
        cpuRatios.push_back(punchCost.cpu / getsCost.cpu);
    }
    state.counters["punch_us"] = Median(punches);
    state.counters["two_gets_us"] = Median(pairs);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = Median(ratios);
    state.counters["cpu_ratio_min"] = *std::min_element(cpuRatios.begin(), cpuRatios.end());
    state.counters["cpu_ratio_median"] = Median(cpuRatios);
    state.SetLabel("load " + LoadAverage());
}

void BM_OnlinePunchAgainstTwoGets(benchmark::State& state) { OnlinePunchAgainstTwoGets(state, kSysClassNet); }
void BM_OnlinePunchReadingMacAgainstTwoGets(benchmark::State& state) {
    OnlinePunchAgainstTwoGets(state, std::string(kSysClassNet) + "/");
}

}  // namespace

BENCHMARK(BM_OfflineDeliverPunch);
BENCHMARK(BM_BareWriteFsync);
BENCHMARK(BM_GetMacAddress);
BENCHMARK(BM_ReadMacAddress);
BENCHMARK(BM_OnlinePunchAgainstTwoGets)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnlinePunchReadingMacAgainstTwoGets)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
