#include "serverlink/LowSpeedRule.h"

namespace {

constexpr std::chrono::seconds kAveragedOver{5};  // libcurl's span for its current speed

}  // namespace

LowSpeedRule::LowSpeedRule(long limit, long seconds, TimePoint start)
    : limit_(limit), seconds_(seconds), start_(start) {
    samples_.push_back({start, 0});
}

bool LowSpeedRule::Broken(TimePoint now, std::int64_t taken) {
    samples_.push_back({now, taken});
    // The oldest sample kept is the last one at least the span ago.
    while (samples_.size() > 2 && now - samples_[1].at >= kAveragedOver) samples_.pop_front();
    const Sample& base = samples_.front();
    const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - base.at).count();
    const bool slow =
        now - start_ >= kAveragedOver && (taken - base.taken) * 1000 < static_cast<std::int64_t>(limit_) * spanMs;
    if (!slow) {
        slowSince_.reset();
        return false;
    }
    if (!slowSince_) slowSince_ = now;
    return now - *slowSince_ >= seconds_;
}
