#pragma once
// The terminal's date and time source, and the conversion between moments
// and the fixed regional text form "dd/mm/yyyy hh.mm.ss".
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "serverlink/HttpClient.h"

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text to moment. Accepted: a date "d/m/yyyy" (day and month of one or two
// digits, a four-digit year), then optionally a trailing "/" and blanks, and
// then either the end of the text or a time; or a time alone, with nothing
// but blanks after it, which falls on 30/12/1899. A time is hours, then
// optionally "." minutes, then optionally "." seconds and "," milliseconds.
// A time that follows a date ends the text or is followed by a blank or a
// line break ("08:07:09" is refused, not read as 08.00.00); what comes after
// that blank or line break is not examined.
// Impossible dates and times are refused.
bool TryStrToDateTime(std::string_view text, TDateTime& value);
// As above; throws EConvertError "'<text>' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text);

// A date alone, with nothing after it but an optional "/" and blanks.
bool TryStrToDate(std::string_view text, TDateTime& value);
// As above; throws EConvertError "'<text>' is not a valid date".
TDateTime StrToDate(std::string_view text);

// The date checks of the export window's fields.
// True when the whole text is a date as TryStrToDate reads it; never throws.
// A blank in the day or the month is not a date.
bool IsValidDate(std::string_view text);
// "" and "0000-00-00" give "0000-00-00"; any other text gives its characters
// 7 to 10, "/", 4 to 5, "/", 1 to 2 (day/month/year becomes year/month/day),
// fewer where the text is shorter.
std::string DateToYmd(std::string_view text);

// "dd/mm/yyyy hh.mm.ss", or "dd/mm/yyyy" alone when hours, minutes and
// seconds are all 0.
std::string DateTimeToStr(TDateTime moment);

// The colour of the Net Time indicator after GetNetDateTime.
enum class NetTimeIndicator { Red, Green };

struct NetDateTime {
    TDateTime moment;
    NetTimeIndicator imgNetTime = NetTimeIndicator::Red;
    bool askedServer = false;  // OrigineTime 1: the time server was read
    std::string failure;       // why that reading gave no time (libcurl's text, or the reply)
};

// OrigineTime 1: the moment the time server at OrigineTimeServer answers,
// green; when the request fails or the reply is not a date and time, the PC
// clock with its seconds, red. OrigineTime 0: the PC clock with seconds set
// to 0 (milliseconds kept), red. Any other value, which only a hand-edited
// settings file holds, is taken as 0.
NetDateTime GetNetDateTime(std::int32_t OrigineTime, const std::string& OrigineTimeServer, const Clock& clock,
                           HttpClient& http);

// "AVVISO: il server ha restituito un tempo non valido", two CR, the error's text.
std::string TimeWarningMessage(std::string_view errorText);

// What the main window's clock refresh changes; an empty field is left as it is.
struct ClockRefresh {
    std::optional<std::string> lblDateTime;
    std::optional<bool> TimeOk;
    std::optional<std::string> message;  // to show the person
};

// Takes a moment from `takeValue` (normally GetNetDateTime) and gives the
// clock label: the first 16 characters of DateTimeToStr, so the seconds never
// show, and TimeOk true when that label is not empty. An error thrown by
// `takeValue` gives TimeOk false, the label unchanged and the warning message.
ClockRefresh RefreshClock(const std::function<TDateTime()>& takeValue);
