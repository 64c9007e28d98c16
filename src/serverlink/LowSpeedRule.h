#pragma once
// libcurl's low-speed rule (CURLOPT_LOW_SPEED_LIMIT and _TIME), for a wait
// that libcurl does not see: the average speed over the last five seconds
// below `limit` bytes a second, without a break, for `seconds` seconds. A
// server that takes its bytes in steps seconds apart (a receive window that
// opens in steps, a reader that pauses) stays within it; one that takes
// nothing at all breaks it about five seconds plus `seconds` after its last
// step.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

class LowSpeedRule {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `start`: when the wait began. Bytes moved until then (libcurl's own
    // counting covered them), so the first five seconds are never too slow.
    LowSpeedRule(long limit, long seconds, TimePoint start);

    // `taken`: the bytes taken since the start, at `now` (later at each call).
    // True once the rule is broken.
    bool Broken(TimePoint now, std::int64_t taken);

private:
    struct Sample {
        TimePoint at;
        std::int64_t taken;
    };
    long limit_;
    std::chrono::seconds seconds_;
    TimePoint start_;
    std::deque<Sample> samples_;
    std::optional<TimePoint> slowSince_;
};
