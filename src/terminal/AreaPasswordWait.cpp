/*
 * Computes the wait from the count of wrong passwords in a row and the time of the last one, plus
 * its Italian message.
 */
#include "terminal/AreaPasswordWait.h"

#include <algorithm>

std::int64_t AreaWaitSeconds(int failures) {
    if (failures < kFreeAreaTries) return 0;
    std::int64_t wait = kFirstAreaWait;
    // Doubling stops once the cap is reached, so huge counts cannot overflow: 9 failures give 30,
    // 60, 120, 240, 480, then 300.
    for (int extra = failures - kFreeAreaTries; extra > 0 && wait < kLongestAreaWait; --extra) wait *= 2;
    return std::min(wait, kLongestAreaWait);
}

std::int64_t AreaWaitLeft(const AreaAttempts& attempts, std::int64_t now) {
    const std::int64_t wait = AreaWaitSeconds(attempts.failures);
    if (wait == 0) return 0;
    const std::int64_t passed = now - attempts.lastFailure;
    if (passed < 0) return wait;  // the clock went back: the whole wait, no more
    // For example, a 60-second wait with 45 seconds passed leaves 15.
    return std::max<std::int64_t>(0, wait - passed);
}

AreaAttempts AfterAreaTry(const AreaAttempts& attempts, bool right, std::int64_t now) {
    // A right password returns default attempts.
    if (right) return {};
    return {attempts.failures + 1, now};
}

std::string AreaWaitMessage(std::int64_t seconds) {
    const std::int64_t minutes = seconds / 60;
    const std::int64_t rest = seconds % 60;
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string when;
    if (minutes > 0) when = count(minutes, "minuto", "minuti");
    if (minutes > 0 && rest > 0) when += " e ";
    // 90 gives "1 minuto e 30 secondi", 120 "2 minuti", 0 "0 secondi".
    if (rest > 0 || minutes == 0) when += count(rest, "secondo", "secondi");
    return "Troppe password errate: riprovare tra " + when + ".";
}
