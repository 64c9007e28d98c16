/*
 * Converts between moments and the regional text form, with "/" in dates, "." in times and ","
 * before milliseconds, and builds the clock reading for the main window. A small Scanner walks a
 * string_view with one cursor, and ScanDate and ScanTime consume from the same Scanner in turn, so
 * a time scan starts where the date scan stopped. TryStrToDateTime first tries a date with an
 * optional time and, only if that fails, rescans from the start for a time alone; the throwing and
 * date-only functions build on it. GetNetDateTime picks the server or the PC clock, and
 * RefreshClock turns its moment, or its exception, into the label, TimeOk and warning fields.
 */
#include "serverlink/TimeSource.h"

namespace {

constexpr char kDateSeparator = '/';
constexpr char kTimeSeparator = '.';
constexpr char kDecimalSeparator = ',';

// A failed Char or Number leaves the cursor where it was, so a caller can try an optional
// separator and carry on from the same place.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    void SkipBlanks() {
        while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    }

    // The end of the text, or a blank or line break next.
    bool AtEndOrBreak() const { return AtEnd() || text_[pos_] == ' ' || text_[pos_] == '\r' || text_[pos_] == '\n'; }

    bool Char(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // A run of decimal digits whose length lies between the two bounds.
    bool Number(std::size_t minDigits, std::size_t maxDigits, int& value) {
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
        // All the digits are counted first, so with bounds 1 to 2 the text "123" is refused
        // outright rather than read as 12; value is untouched on refusal.
        const std::size_t digits = end - pos_;
        if (digits < minDigits || digits > maxDigits) return false;
        value = 0;
        for (; pos_ < end; ++pos_) value = value * 10 + (text_[pos_] - '0');
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Two-digit years are refused rather than guessed into a century.
bool ScanDate(Scanner& s, DateTimeParts& p) {
    if (!(s.Number(1, 2, p.day) && s.Char(kDateSeparator) && s.Number(1, 2, p.month) && s.Char(kDateSeparator) &&
          s.Number(4, 4, p.year)))
        return false;
    // The result is ignored: "5/3/2024/ 8.30" and "5/3/2024 8.30" both go on to the time.
    s.Char(kDateSeparator);
    s.SkipBlanks();
    // The calendar check comes after the scan, so "31/2/2024" scans fully but is still refused.
    return IsValidDate(p.year, p.month, p.day);
}

bool ScanTime(Scanner& s, DateTimeParts& p) {
    // Omitted parts read as 0: "8.30" gives 08:30:00.000.
    p.hour = p.minute = p.second = p.msec = 0;
    if (!s.Number(1, 2, p.hour)) return false;
    if (s.Char(kTimeSeparator)) {
        if (!s.Number(1, 2, p.minute)) return false;
        if (s.Char(kTimeSeparator)) {
            if (!s.Number(1, 2, p.second)) return false;
            // The milliseconds are taken as the number written, so ",5" gives 5 ms, not 500; a ","
            // with no digit after it refuses the whole time.
            if (s.Char(kDecimalSeparator) && !s.Number(1, 3, p.msec)) return false;
        }
    }
    return IsValidTime(p.hour, p.minute, p.second, p.msec);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    DateTimeParts p;
    Scanner withDate(text);
    // "08:07:09" must not pass as 08.00.00: a time ends the text or is
    // followed by a blank or a line break.
    if (ScanDate(withDate, p) && (withDate.AtEnd() || (ScanTime(withDate, p) && withDate.AtEndOrBreak()))) {
        value = EncodeDateTime(p);
        return true;
    }
    // The failed date attempt may have filled some fields before stopping; clearing them keeps the
    // date part at its zero value.
    p = DateTimeParts{};  // the zero date, 30/12/1899
    // A fresh Scanner, so the time-only attempt restarts at the first character.
    Scanner timeOnly(text);
    if (ScanTime(timeOnly, p)) {
        // Unlike a time after a date, only blanks may follow here: "8.30\n" is refused.
        timeOnly.SkipBlanks();
        if (timeOnly.AtEnd()) {
            value = EncodeDateTime(p);
            return true;
        }
    }
    return false;
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime value;
    // For the text abc the message is "'abc' is not a valid date and time".
    if (!TryStrToDateTime(text, value)) throw EConvertError(Quoted(text) + " is not a valid date and time");
    return value;
}

bool TryStrToDate(std::string_view text, TDateTime& value) {
    DateTimeParts p;
    Scanner s(text);
    // Anything left after the date and its blanks, even a valid time, refuses the text.
    if (!ScanDate(s, p) || !s.AtEnd()) return false;
    value = EncodeDateTime(p);
    return true;
}

bool IsValidDate(std::string_view text) {
    TDateTime ignored;
    return TryStrToDate(text, ignored);
}

std::string DateToYmd(std::string_view text) {
    if (text.empty() || text == "0000-00-00") return "0000-00-00";
    // Characters `from` to `to`, counted from 1; fewer where the text ends.
    const auto part = [text](std::size_t from, std::size_t to) {
        // substr clamps a range past the end, so "05/03/20" gives "20/03/05", and "05/03/2024"
        // gives "2024/03/05".
        return from > text.size() ? std::string() : std::string(text.substr(from - 1, to - from + 1));
    };
    return part(7, 10) + "/" + part(4, 5) + "/" + part(1, 2);
}

TDateTime StrToDate(std::string_view text) {
    TDateTime value;
    if (!TryStrToDate(text, value)) throw EConvertError(Quoted(text) + " is not a valid date");
    return value;
}

std::string DateTimeToStr(TDateTime moment) {
    const DateTimeParts p = DecodeDateTime(moment);
    // Milliseconds are not looked at: 00:00:00.500 still shows as the date alone.
    if (p.hour == 0 && p.minute == 0 && p.second == 0) return FormatDateTime("dd/mm/yyyy", moment);
    return FormatDateTime("dd/mm/yyyy hh.nn.ss", moment);
}

NetDateTime GetNetDateTime(std::int32_t OrigineTime, const std::string& OrigineTimeServer, const Clock& clock,
                           HttpClient& http) {
    if (OrigineTime == 1) {
        std::string reply;
        try {
            reply = http.HttpGetText(OrigineTimeServer);
        } catch (const std::exception& error) {
            // The request failed: the PC clock, red, but askedServer is still true, with the
            // exception's text.
            return {clock.Now(), NetTimeIndicator::Red, true, error.what()};
        }
        TDateTime moment;
        if (TryStrToDateTime(reply, moment)) return {moment, NetTimeIndicator::Green, true, {}};
        // Only the first 40 bytes of the reply go into the failure text.
        return {clock.Now(), NetTimeIndicator::Red, true, "not a date and time: \"" + reply.substr(0, 40) + "\""};
    }
    // The PC clock in whole minutes; values other than 0 and 1 fall here too.
    DateTimeParts p = DecodeDateTime(clock.Now());
    p.second = 0;
    return {EncodeDateTime(p), NetTimeIndicator::Red, false, {}};
}

std::string TimeWarningMessage(std::string_view errorText) {
    return "AVVISO: il server ha restituito un tempo non valido\r\r" + std::string(errorText);
}

ClockRefresh RefreshClock(const std::function<TDateTime()>& takeValue) {
    ClockRefresh refresh;
    try {
        // "05/03/2024 08.30.15" becomes "05/03/2024 08.30"; a date alone, 10 characters, stays
        // whole.
        std::string label = DateTimeToStr(takeValue()).substr(0, 16);
        // An empty label leaves TimeOk unset, so the window keeps its current state.
        if (!label.empty()) refresh.TimeOk = true;
        refresh.lblDateTime = std::move(label);
    } catch (const std::exception& error) {
        // Cleared so that no label set before the throw survives, leaving the window's label as it
        // was.
        refresh = ClockRefresh{};
        refresh.TimeOk = false;
        refresh.message = TimeWarningMessage(error.what());
    }
    return refresh;
}
