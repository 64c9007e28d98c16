// libcurl's low-speed rule for the bytes a server takes while the sending
// waits for them: a server taking its bytes in steps seconds apart is slow
// but alive; one that takes nothing breaks the rule, and only then.
#include "serverlink/LowSpeedRule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct Step {
    long atMs;  // when the server takes bytes, from the start
    std::int64_t bytes;
};

// Samples the rule every 10 ms, as the sending does, for `forMs`; the time of
// the first break, or -1.
long FirstBreakMs(long timeoutSeconds, const std::vector<Step>& steps, long forMs) {
    const LowSpeedRule::TimePoint start{};
    LowSpeedRule rule(1, timeoutSeconds, start);
    std::int64_t taken = 0;
    std::size_t next = 0;
    for (long ms = 10; ms <= forMs; ms += 10) {
        while (next < steps.size() && steps[next].atMs <= ms) taken += steps[next++].bytes;
        if (rule.Broken(start + milliseconds(ms), taken)) return ms;
    }
    return -1;
}

TEST(LowSpeedRule, BreaksOnlyWhenNothingIsTakenForFiveSecondsAndTimeout) {
    struct Case {
        std::string label;
        long timeout;
        std::vector<Step> steps;
        long forMs;
        long brokenAtMs;
    };
    std::vector<Step> everyFourAndAHalf;  // a window that opens in steps, 50 000 bytes each
    for (long at = 4500; at <= 60000; at += 4500) everyFourAndAHalf.push_back({at, 50000});
    std::vector<Step> everyNine;
    for (long at = 9000; at <= 60000; at += 9000) everyNine.push_back({at, 50000});
    const std::vector<Case> cases = {
        {"steps 4.5 s apart, Timeout 5", 5, everyFourAndAHalf, 60000, -1},
        {"steps 9 s apart, Timeout 5", 5, everyNine, 60000, -1},
        {"steps 9 s apart, Timeout 2", 2, everyNine, 60000, 7000},
        {"nothing at all, Timeout 5", 5, {}, 20000, 10000},
        {"one step, then nothing", 5, {{3000, 100}}, 30000, 13000},
        {"a trickle of 10 bytes a second", 5,
         [] {
             std::vector<Step> s;
             for (long at = 1000; at <= 60000; at += 1000) s.push_back({at, 10});
             return s;
         }(),
         60000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FirstBreakMs(c.timeout, c.steps, c.forMs), c.brokenAtMs);
    }
}

}  // namespace
