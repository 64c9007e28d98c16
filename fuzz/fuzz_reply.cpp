// The decoding of the Master server's reply: its lines, the values of
// "esito" and "screen", and their HTML turned into text.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply = AsText(data, size);
    const std::vector<std::string> lines = ReplyLines(reply);

    // No line holds a line break, and the lines joined by LF, with a final
    // LF, split into the same lines.
    std::string joined;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        joined += line + "\n";
    }
    FUZZ_CHECK(ReplyLines(joined) == lines);

    // The value of the first line's key begins with that line's value.
    if (!lines.empty() && lines[0].find('=') != std::string::npos) {
        const std::size_t eq = lines[0].find('=');
        FUZZ_CHECK(GetReplyValue(lines, lines[0].substr(0, eq)).starts_with(lines[0].substr(eq + 1)));
    }

    HtmlToText(GetReplyValue(lines, "esito"));
    HtmlToText(GetReplyValue(lines, "screen"));
    HtmlToText(reply);
    return 0;
}
