// The worst replies within the 1 MiB body limit, through the decoding a
// punch does: the reply's lines, the two values, their text, the lines kept
// for the window. Each must stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

namespace {

std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string s;
    while (s.size() + unit.size() <= bytes) s += unit;
    return s;
}

// What DeliverPunch does with a reply body (as HttpGetText returns it).
void Decode(const std::string& body) {
    std::vector<std::string> lines = ReplyLines(body);
    benchmark::DoNotOptimize(HtmlToText(GetReplyValue(lines, "esito")));
    benchmark::DoNotOptimize(HtmlToText(GetReplyValue(lines, "screen")));
    benchmark::DoNotOptimize(CapShownLines(std::move(lines)));
}

void Run(benchmark::State& state, const std::string& body) {
    for (auto _ : state) Decode(body);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

const std::size_t kRoom = kMaxHttpBody - 32;
const std::string kHead = "esito=true\r\nscreen=";

void BM_NestedQ(benchmark::State& state) { Run(state, kHead + Repeat("<q>", 3 * 262144)); }
BENCHMARK(BM_NestedQ)->Unit(benchmark::kMillisecond);

void BM_NestedDiv(benchmark::State& state) { Run(state, kHead + Repeat("<div>", kRoom)); }
BENCHMARK(BM_NestedDiv)->Unit(benchmark::kMillisecond);

// 1 MiB of "<br>" in the value; a reply of "|" becomes four times as much.
void BM_LineBreakTags(benchmark::State& state) { Run(state, kHead + Repeat("<br>", kRoom)); }
BENCHMARK(BM_LineBreakTags)->Unit(benchmark::kMillisecond);

void BM_Bars(benchmark::State& state) {
    std::string body = kHead;
    for (std::size_t i = 0; i < kRoom; ++i) body += "<br>";  // what HttpGetText makes of 1 MiB of "|"
    Run(state, body);
}
BENCHMARK(BM_Bars)->Unit(benchmark::kMillisecond);

void BM_LineBreaks(benchmark::State& state) { Run(state, "esito=true\r\nscreen=ok\r\n" + Repeat("\n", kRoom)); }
BENCHMARK(BM_LineBreaks)->Unit(benchmark::kMillisecond);

void BM_Attributes(benchmark::State& state) {
    std::string tag = "<b";
    for (int i = 0; tag.size() < kRoom; ++i) tag += " a" + std::to_string(i);
    Run(state, kHead + tag + ">x");
}
BENCHMARK(BM_Attributes)->Unit(benchmark::kMillisecond);

// Formatting elements that every "</div><div>x" closes and reopens.
void BM_ReopenedFormatting(benchmark::State& state) {
    std::string html = "<div>";
    for (int i = 0; i < 256; ++i) html += "<b id=" + std::to_string(i) + ">";
    Run(state, kHead + html + Repeat("</div><div>x", kRoom - html.size()));
}
BENCHMARK(BM_ReopenedFormatting)->Unit(benchmark::kMillisecond);

void BM_NestedTable(benchmark::State& state) { Run(state, kHead + Repeat("<table><tr><td>", kRoom)); }
BENCHMARK(BM_NestedTable)->Unit(benchmark::kMillisecond);

void BM_Misnested(benchmark::State& state) { Run(state, kHead + Repeat("<b><p><i></b>x</p>", kRoom)); }
BENCHMARK(BM_Misnested)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state) { Run(state, kHead + Repeat("Buongiorno Mario &amp; C. ", kRoom)); }
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
