#pragma once
// Dates and times as the terminal counts them: a moment in whole
// milliseconds since 30/12/1899 00:00 (the zero of the original's TDateTime),
// local time, no time zone.
#include <cstdint>
#include <string>
#include <string_view>

struct TDateTime {
    std::int64_t ms = 0;
    friend bool operator==(TDateTime, TDateTime) = default;
    friend auto operator<=>(TDateTime, TDateTime) = default;
};

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// Both expect valid parts (see the two checks above).
TDateTime EncodeDateTime(const DateTimeParts& parts);
DateTimeParts DecodeDateTime(TDateTime moment);

TDateTime IncSecond(TDateTime moment, std::int64_t seconds);

// Formats with the tokens yyyy, mm, dd, hh, nn, ss, zzz; other characters are copied.
std::string FormatDateTime(std::string_view format, TDateTime moment);

// The time source seam: the program reads the PC clock, tests set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    TDateTime Now() const override;
};
