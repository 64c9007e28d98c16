// The date and time texts: the time server's reply as GetNetDateTime reads
// it, any text as TryStrToDateTime reads it, and moments written as text
// and read back.
#include <string>

#include "FuzzSupport.h"
#include "common/DateTime.h"
#include "serverlink/TimeSource.h"

namespace {

class ReplyOf final : public HttpClient {
public:
    explicit ReplyOf(std::string_view reply) : reply_(reply) {}
    std::string HttpGetText(const std::string&) override { return reply_; }
    bool IsUrlReachable(const std::string&) override { return true; }

private:
    std::string reply_;
};

class FixedClock final : public Clock {
public:
    TDateTime Now() const override { return EncodeDateTime({2014, 3, 5, 8, 7, 9, 0}); }
};

// The moment without its milliseconds, which the text does not show.
TDateTime WholeSeconds(TDateTime moment) {
    DateTimeParts p = DecodeDateTime(moment);
    p.msec = 0;
    return EncodeDateTime(p);
}

// A moment read from text gives a text that reads back as the same moment.
void CheckTextRoundTrip(TDateTime moment) {
    const std::string text = DateTimeToStr(moment);
    TDateTime back;
    FUZZ_CHECK(TryStrToDateTime(text, back));
    FUZZ_CHECK(back == WholeSeconds(moment));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = AsText(data, size);

    TDateTime moment;
    if (TryStrToDateTime(text, moment)) CheckTextRoundTrip(moment);
    if (TryStrToDate(text, moment)) CheckTextRoundTrip(moment);

    ReplyOf http(text);
    const FixedClock clock;
    const NetDateTime net = GetNetDateTime(1, "http://time.invalid/", clock, http);
    if (net.imgNetTime == NetTimeIndicator::Green) {
        CheckTextRoundTrip(net.moment);
    } else {
        FUZZ_CHECK(net.moment == clock.Now());
    }

    // A moment made of the first bytes, from 01/01/0001 to 31/12/9999.
    if (size >= 7) {
        DateTimeParts p;
        p.year = 1 + (data[0] | data[1] << 8) % 9999;
        p.month = 1 + data[2] % 12;
        p.day = 1 + data[3] % 31;
        while (!IsValidDate(p.year, p.month, p.day)) --p.day;
        p.hour = data[4] % 24;
        p.minute = data[5] % 60;
        p.second = data[6] % 60;
        const TDateTime made = EncodeDateTime(p);
        FUZZ_CHECK(StrToDateTime(DateTimeToStr(made)) == made);
    }
    return 0;
}
