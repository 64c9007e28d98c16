/*
 * Implements the single-byte text helpers; case folding goes through AsciiUpper, so only the
 * letters a to z ever change case.
 */
#include "common/TextHelpers.h"

#include <algorithm>

std::string ZeroPad(std::string_view text, int width) {
    std::string result(text);
    // A width of zero or less, or a text already that long, comes back unchanged; "42" at width 5
    // gives "00042".
    if (width > 0 && result.size() < static_cast<std::size_t>(width)) {
        result.insert(0, static_cast<std::size_t>(width) - result.size(), '0');
    }
    return result;
}

// The zeros go in front of a minus sign: -5 at width 3 gives "0-5".
std::string ZeroPad(long long value, int width) { return ZeroPad(std::to_string(value), width); }

int SplitString(TStrArray& pieces, std::string_view separator, std::string_view text) {
    pieces.clear();
    if (separator.empty()) {  // never used by the program: the whole text is one piece
        pieces.emplace_back(text);
        return 1;
    }
    // Equivalent to appending one separator and cutting until nothing is left.
    std::size_t start = 0;
    // "a,,b" split at "," gives "a", "", "b"; an empty text or a trailing separator yields one
    // empty last piece, so the count is always the number of occurrences plus one.
    while (true) {
        std::size_t hit = text.find(separator, start);
        if (hit == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    return static_cast<int>(pieces.size());
}

int CountChar(std::string_view text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

std::string UpperAscii(std::string text) {
    for (char& c : text) c = AsciiUpper(c);
    return text;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::string HexByte(unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high nibble picks the first digit and the low nibble the second: 0xA7 gives "A7".
    return {kHex[byte >> 4], kHex[byte & 0x0F]};
}

bool HasControlChar(std::string_view text) {
    for (char c : text)
        if (IsControlChar(c)) return true;
    return false;
}
