// Decoding the Master server's reply, done once per punch: the lines of a
// typical reply, the value lookup, and the HTML-to-text of the message.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

namespace {

const std::string kReply = "esito=true<br>screen=<b>Buongiorno</b> Mario Rossi&agrave;<br>\r\n"
                           "screen=Entrata registrata alle 08.07\r\n";
const std::string kScreen = "<b>Buongiorno</b> Mario Rossi&agrave;<br>Entrata registrata alle 08.07";

void BM_ReplyLines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReplyLines(kReply));
}
BENCHMARK(BM_ReplyLines);

void BM_GetReplyValue(benchmark::State& state) {
    const std::vector<std::string> lines = ReplyLines(kReply);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetReplyValue(lines, "esito"));
        benchmark::DoNotOptimize(GetReplyValue(lines, "screen"));
    }
}
BENCHMARK(BM_GetReplyValue);

void BM_HtmlToText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(HtmlToText(kScreen));
}
BENCHMARK(BM_HtmlToText);

// A large value: the screen message repeated to about 64 KiB.
void BM_HtmlToTextLarge(benchmark::State& state) {
    std::string html;
    while (html.size() < 64 * 1024) html += kScreen + "<br>";
    for (auto _ : state) benchmark::DoNotOptimize(HtmlToText(html));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_HtmlToTextLarge);

}  // namespace

BENCHMARK_MAIN();
