/*
 * Splits the Master server's reply into lines, which then feed both CapShownLines, for what is
 * shown, and GetReplyValue, for keyed values.
 */
#include "serverlink/ServerReply.h"

#include <algorithm>

std::vector<std::string> ReplyLines(std::string_view reply) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(reply.begin(), reply.end(), '\n')) + 1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\r' && reply[i] != '\n') continue;
        lines.emplace_back(reply.substr(start, i - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives "a","b" while "a\n\nb"
        // gives "a","","b".
        if (reply[i] == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < reply.size()) lines.emplace_back(reply.substr(start));
    return lines;
}

std::vector<std::string> CapShownLines(std::vector<std::string> lines) {
    if (lines.size() > kMaxShownLines) lines.resize(kMaxShownLines);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Comparing against the room left avoids adding sizes, and since bytes stays below
        // kMaxShownBytes the subtraction never wraps. A line that exactly fills the room ends the
        // list.
        if (lines[i].size() >= kMaxShownBytes - bytes) {
            lines[i].resize(kMaxShownBytes - bytes);
            lines.resize(i + 1);
            break;
        }
        bytes += lines[i].size();
    }
    return lines;
}

std::string GetReplyValue(const std::vector<std::string>& lines, std::string_view key) {
    std::string result;
    for (const std::string& line : lines) {
        const std::size_t eq = line.find('=');
        const std::string_view lineKey =
            eq == std::string::npos ? std::string_view{} : std::string_view(line).substr(0, eq);
        // A line without "=" has an empty key, so an empty `key` gathers such lines whole.
        if (lineKey == key) result += eq == std::string::npos ? line : line.substr(eq + 1);
    }
    return result;
}
