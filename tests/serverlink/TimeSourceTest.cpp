/*
 * Tests the regional date-time text form: day/month/year with "/", time fields with ".", and ","
 * before milliseconds. TryStrToDateTime and StrToDateTime parse it, and DateTimeToStr writes it.
 * GetNetDateTime either reads the time from a server URL or takes it from a Clock. It returns the
 * moment, a green or red indicator, and whether the server was asked and why it failed.
 * RefreshClock turns a moment source into the clock label and a TimeOk flag. FixedClock makes the
 * PC time exact, and LocalHttpServer serves fixed bodies and statuses.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "serverlink/TimeSource.h"

namespace {

// Returns the same moment on every call, so results taken from the PC time can be compared
// exactly.
class FixedClock final : public Clock {
public:
    explicit FixedClock(TDateTime now) : now_(now) {}
    TDateTime Now() const override { return now_; }

private:
    TDateTime now_;
};

// Fields left out default to zero, so At(2014, 3, 5) is midnight.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// The format includes milliseconds, so comparisons catch a millisecond difference and failures
// print readable text.
std::string Show(TDateTime t) { return FormatDateTime("dd/mm/yyyy hh.nn.ss.zzz", t); }

}  // namespace

// Rows fix the grammar. The date fields come first, then an optional time, then an optional ",ms".
// After a full time, a blank or line break ends the parse and the rest is ignored, while any other
// following character is refused. A date or time alone must end the text, allowing a trailing "/"
// and blanks. A time alone lands on 30/12/1899. Impossible days, out-of-range fields, three-digit
// seconds and two-digit years are refused.
TEST(StrToDateTime, Table) {
    struct Case {
        std::string text;
        std::optional<TDateTime> value;  // none: refused
    };
    const TDateTime reply = At(2014, 3, 5, 8, 7, 9);
    const std::vector<Case> cases = {
        {"05/03/2014 08.07.09", reply},
        {"05/03/2014 08.07.09\r\n", reply},          // a line break after the time
        {"05/03/2014 08.07.09 <br>", reply},         // after a blank the rest is not examined
        {"05/03/2014 08.07.09\nx", reply},
        {"05/03/2014 08:07:09", std::nullopt},       // a time followed directly by anything else
        {"05/03/2014 08.07.09<br>", std::nullopt},
        {"05/03/2014 08.07x", std::nullopt},
        {"05/03/2014 08.07.09,25ms", std::nullopt},
        {"05/03/2014 8h", std::nullopt},
        {"5/3/2014 8.7.9", reply},
        {"05/03/2014/  08.07.09", reply},            // trailing date separator and blanks
        {"05/03/2014 08.07", At(2014, 3, 5, 8, 7)},
        {"05/03/2014 08", At(2014, 3, 5, 8)},
        {"05/03/2014 08.07.09,25", At(2014, 3, 5, 8, 7, 9, 25)},
        {"05/03/2014", At(2014, 3, 5)},              // date alone
        {"05/03/2014/ ", At(2014, 3, 5)},
        {"29/02/2024 23.59.59", At(2024, 2, 29, 23, 59, 59)},
        {"08.07.09", At(1899, 12, 30, 8, 7, 9)},     // time alone, on the zero date
        {"23.59  ", At(1899, 12, 30, 23, 59)},
        {"31/04/2014 08.07.09", std::nullopt},       // day 31 in a 30-day month
        {"05/13/2014 08.07.09", std::nullopt},
        {"29/02/2023", std::nullopt},
        {"00/03/2014", std::nullopt},
        {"05/03/2014 24.00.00", std::nullopt},
        {"05/03/2014 08.60.00", std::nullopt},
        {"05/03/2014 08.07.60", std::nullopt},
        {"05/03/2014 08.", std::nullopt},            // separator without minutes
        {"05/03/2014 08.07.009", std::nullopt},
        {"05/03/2014 ore 8", std::nullopt},
        {"05/03/2014\r\n", std::nullopt},            // a date alone must end the text
        {"08.07.09\r\n", std::nullopt},              // so must a time alone
        {"05/03/14 08.07.09", std::nullopt},         // two-digit years are not guessed
        {" 5/03/2014", std::nullopt},
        {"05/ 3/2014", std::nullopt},
        {"05-03-2014", std::nullopt},
        {"<html>05/03/2014 08.07.09</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, so a successful parse must write the value for the comparison to match.
        TDateTime value{-1};
        const bool ok = TryStrToDateTime(c.text, value);
        // ASSERT stops here when acceptance differs, because comparing the value would then mean
        // nothing.
        ASSERT_EQ(ok, c.value.has_value());
        if (ok) {
            EXPECT_EQ(Show(value), Show(*c.value));
            // The throwing form must return the same value as the Try form.
            EXPECT_EQ(StrToDateTime(c.text), *c.value);
        } else {
            try {
                StrToDateTime(c.text);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                // The message quotes the whole input, including any line break.
                EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid date and time");
            }
        }
    }
}

// A date with a time part, an impossible day, a leading blank or blank fields is refused. A single
// trailing blank after the year is accepted.
TEST(StrToDate, AcceptsOnlyAWholeDate) {
    TDateTime value{};
    EXPECT_TRUE(TryStrToDate("01/03/2024", value));
    EXPECT_EQ(value, At(2024, 3, 1));
    EXPECT_TRUE(TryStrToDate("1/3/2024 ", value));
    EXPECT_EQ(value, At(2024, 3, 1));
    for (const char* text : {"01/03/2024 08.00.00", "31/02/2024", " 1/03/2024", "01/  /2024", "  /  /    ", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TryStrToDate(text, value));
    }
    try {
        StrToDate("31/02/2024");
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'31/02/2024' is not a valid date");
    }
}

TEST(DateTimeToStr, WritesTheRegionalFormAndLeavesOutMidnight) {
    // Milliseconds are not written.
    EXPECT_EQ(DateTimeToStr(At(2014, 3, 5, 8, 7, 9, 456)), "05/03/2014 08.07.09");
    // Hours, minutes and seconds all zero drop the time part, even with 456 ms set.
    EXPECT_EQ(DateTimeToStr(At(2014, 3, 5, 0, 0, 0, 456)), "05/03/2014");
    // One second past midnight is enough to keep the time.
    EXPECT_EQ(DateTimeToStr(At(2014, 3, 5, 0, 0, 1)), "05/03/2014 00.00.01");
    // Both ways for the form the terminal relies on.
    EXPECT_EQ(DateTimeToStr(StrToDateTime("31/12/2099 23.59.59")), "31/12/2099 23.59.59");
}

TEST(GetNetDateTime, PcSourceGivesWholeMinutesAndRed) {
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/time", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("05/03/2014 08.07.09", "text/plain");
        });
    });
    const FixedClock clock(At(2024, 6, 1, 10, 20, 30, 456));
    CurlHttpClient http;
    for (int origine : {0, 2, -1}) {  // values other than 0 and 1 behave as the PC source
        SCOPED_TRACE(origine);
        const NetDateTime r = GetNetDateTime(origine, server.Url("/time"), clock, http);
        EXPECT_EQ(Show(r.moment), Show(At(2024, 6, 1, 10, 20, 0, 456)));
        EXPECT_EQ(r.imgNetTime, NetTimeIndicator::Red);
    }
}

// With origine 1, the server's reply is parsed. Success gives that moment and green. Any failure
// gives the clock time with its seconds kept, red, and a failure text.
TEST(GetNetDateTime, ServerSourceTable) {
    LocalHttpServer server([](httplib::Server& s) {
        // Captures body and status by value, because each handler is called after this lambda has
        // returned.
        auto reply = [&s](const std::string& path, const std::string& body, int status = 200) {
            s.Get(path, [body, status](const httplib::Request&, httplib::Response& r) {
                r.status = status;
                r.set_content(body, "text/plain");
            });
        };
        reply("/time", "05/03/2014 08.07.09");
        reply("/time-crlf", "05/03/2014 08.07.09\r\n");
        reply("/colons", "05/03/2014 08:07:09");
        reply("/date", "05/03/2014");
        reply("/clock", "08.07.09");
        reply("/impossible", "31/04/2014 08.07.09");
        reply("/month13", "05/13/2014 08.07.09");
        reply("/empty", "");
        reply("/words", "buongiorno");
        // The body would parse, but the 500 status alone counts as a failure.
        reply("/error", "05/03/2014 08.07.09", 500);
    });
    // down.Url gives an address where the request fails, as the "HTTP request failed: " text below
    // shows.
    RawPort down(false);
    const TDateTime now = At(2024, 6, 1, 10, 20, 30, 456);
    const FixedClock clock(now);
    CurlHttpClient http;
    struct Case {
        std::string url;
        TDateTime moment;
        NetTimeIndicator colour;
    };
    const std::vector<Case> cases = {
        {server.Url("/time"), At(2014, 3, 5, 8, 7, 9), NetTimeIndicator::Green},
        {server.Url("/time-crlf"), At(2014, 3, 5, 8, 7, 9), NetTimeIndicator::Green},
        {server.Url("/date"), At(2014, 3, 5), NetTimeIndicator::Green},
        {server.Url("/clock"), At(1899, 12, 30, 8, 7, 9), NetTimeIndicator::Green},
        // Every failure: the PC time with its seconds, red.
        {server.Url("/impossible"), now, NetTimeIndicator::Red},
        {server.Url("/colons"), now, NetTimeIndicator::Red},
        {server.Url("/month13"), now, NetTimeIndicator::Red},
        {server.Url("/empty"), now, NetTimeIndicator::Red},
        {server.Url("/words"), now, NetTimeIndicator::Red},
        {server.Url("/error"), now, NetTimeIndicator::Red},
        {down.Url("/time"), now, NetTimeIndicator::Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const NetDateTime r = GetNetDateTime(1, c.url, clock, http);
        EXPECT_EQ(Show(r.moment), Show(c.moment));
        EXPECT_EQ(r.imgNetTime, c.colour);
        // What the status file records: a reading, and why it gave no time.
        EXPECT_TRUE(r.askedServer);
        // The failure text is empty exactly when the indicator is green.
        EXPECT_EQ(r.failure.empty(), c.colour == NetTimeIndicator::Green) << r.failure;
    }
    EXPECT_EQ(GetNetDateTime(1, server.Url("/words"), clock, http).failure, "not a date and time: \"buongiorno\"");
    EXPECT_EQ(GetNetDateTime(1, down.Url("/time"), clock, http).failure.rfind("HTTP request failed: ", 0), 0u);
    // The PC source never contacts the server, even when given a working URL.
    EXPECT_FALSE(GetNetDateTime(0, server.Url("/time"), clock, http).askedServer);
}

// The label drops seconds: 08.07.09 shows as "05/03/2014 08.07". At 00.00.00 with only
// milliseconds the time is left out, while 00.00.09 keeps "00.00". The 1899 zero date is shown as
// a date like any other.
TEST(RefreshClock, LabelShowsMinutesAndSetsTimeOk) {
    struct Case {
        TDateTime moment;
        std::string label;
    };
    const std::vector<Case> cases = {
        {At(2014, 3, 5, 8, 7, 9), "05/03/2014 08.07"},
        {At(2014, 3, 5, 0, 0, 0, 500), "05/03/2014"},  // the first minute after midnight, PC source
        {At(2014, 3, 5, 0, 0, 9), "05/03/2014 00.00"},
        {At(1899, 12, 30, 8, 7, 9), "30/12/1899 08.07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // RefreshClock receives a callable and takes the moment from it.
        const ClockRefresh r = RefreshClock([&] { return c.moment; });
        EXPECT_EQ(r.lblDateTime, c.label);
        EXPECT_EQ(r.TimeOk, true);
        EXPECT_FALSE(r.message.has_value());
    }
}

TEST(RefreshClock, ErrorClearsTimeOkKeepsLabelAndWarns) {
    // An EConvertError from the source leaves the label unset and TimeOk false. The warning is the
    // Italian text, two carriage returns, then the exception's message.
    const ClockRefresh r = RefreshClock([]() -> TDateTime { throw EConvertError("guasto"); });
    EXPECT_FALSE(r.lblDateTime.has_value());
    EXPECT_EQ(r.TimeOk, false);
    EXPECT_EQ(r.message, "AVVISO: il server ha restituito un tempo non valido\r\rguasto");
}
