/*
 * Converts between calendar dates and the TDateTime millisecond count, formats moments and reads
 * the local clock. EncodeDateTime turns the parts into days since 1970 with DaysFromCivil, shifts
 * them by kEpochDays so that 30/12/1899 is day zero, and adds the milliseconds within the day.
 * DecodeDateTime reverses this with a floor division, so moments before the zero still land on the
 * right day. FormatDateTime and SystemClock::Now both go through these two conversions, so they
 * share one epoch and one day length.
 */
#include "common/DateTime.h"

#include <ctime>

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, which puts the leap day at the end of the year. January
    // and February therefore belong to the previous year: 2024-02-10 is counted in 2023.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// This value is negative, since 1899 comes before 1970. Subtracting it makes 30/12/1899 day 0.
const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool IsValidDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years stay within four digits, so yyyy in FormatDateTime always prints them in full.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           msec >= 0 && msec < 1000;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    const std::int64_t days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kEpochDays;
    const std::int64_t inDay = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.msec;
    return TDateTime{days * kMsPerDay + inDay};
}

DateTimeParts DecodeDateTime(TDateTime moment) {
    DateTimeParts p;
    const std::int64_t days = FloorDiv(moment.ms, kMsPerDay);
    std::int64_t inDay = moment.ms - days * kMsPerDay;
    CivilFromDays(days + kEpochDays, p.year, p.month, p.day);
    p.msec = static_cast<int>(inDay % 1000);
    inDay /= 1000;
    p.second = static_cast<int>(inDay % 60);
    inDay /= 60;
    p.minute = static_cast<int>(inDay % 60);
    p.hour = static_cast<int>(inDay / 60);
    return p;
}

TDateTime IncSecond(TDateTime moment, std::int64_t seconds) { return TDateTime{moment.ms + seconds * 1000}; }

std::string FormatDateTime(std::string_view format, TDateTime moment) {
    const DateTimeParts p = DecodeDateTime(moment);
    auto two = [](int v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; };
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        std::string_view rest = format.substr(i);
        if (rest.starts_with("yyyy")) {
            // The year is built from two two-digit halves: 2024 gives "20" + "24".
            out += two(p.year / 100) + two(p.year % 100);
            i += 4;
        } else if (rest.starts_with("zzz")) {
            // The hundreds digit comes first, then two more digits: 7 ms gives "0" + "07" = "007".
            out += std::to_string(p.msec / 100) + two(p.msec % 100);
            i += 3;
        } else if (rest.starts_with("mm") || rest.starts_with("dd") || rest.starts_with("hh") ||
                   rest.starts_with("nn") || rest.starts_with("ss")) {
            // The token's first letter picks the field. "nn" means minutes, because "mm" already
            // means the month.
            const char c = rest[0];
            out += two(c == 'm' ? p.month : c == 'd' ? p.day : c == 'h' ? p.hour : c == 'n' ? p.minute : p.second);
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

TDateTime SystemClock::Now() const {
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local {};
    localtime_r(&ts.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the adjustments. tv_nsec is truncated to
    // whole milliseconds.
    return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec, static_cast<int>(ts.tv_nsec / 1'000'000)});
}
