#pragma once
// The protected areas resist guessing: after five wrong passwords in a row
// each further try waits, 30 seconds after the fifth, twice as long after
// each further wrong one, at most five minutes. A right password ends it.
#include "punchfiles/TerminalStatus.h"

#include <cstdint>
#include <string>

inline constexpr int kFreeAreaTries = 5;
inline constexpr std::int64_t kFirstAreaWait = 30;
inline constexpr std::int64_t kLongestAreaWait = 300;

// The wait before the next try after `failures` wrong passwords in a row.
std::int64_t AreaWaitSeconds(int failures);

// What is left of that wait at `now` (Unix seconds); 0 when a try may be
// made. A clock set back never makes it longer than the wait itself.
std::int64_t AreaWaitLeft(const AreaAttempts& attempts, std::int64_t now);

// The attempts after one more try at `now`: a right password clears them.
AreaAttempts AfterAreaTry(const AreaAttempts& attempts, bool right, std::int64_t now);

// "Troppe password errate: riprovare tra 1 minuto e 30 secondi." (minutes
// and seconds as they come, singular for one).
std::string AreaWaitMessage(std::int64_t seconds);
