/*
 * Maps Windows-1252 bytes to Unicode code points and back through a 32-entry table for 0x80..0x9F,
 * and converts between UTF-8 and Windows-1252 on top of that mapping.
 */
#include "common/cp1252.h"

namespace {

// Code points of the bytes 0x80..0x9F; the rest equal their byte value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : char32_t(byte);
}

std::uint8_t UnicodeToCp1252(char32_t code, bool* ok) {
    if (ok) *ok = true;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<std::uint8_t>(code);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == code) return static_cast<std::uint8_t>(0x80 + i);
    }
    if (ok) *ok = false;
    return '?';
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead's high bits give the number of continuation bytes: 0xxxxxxx 0, 110xxxxx 1,
        // 1110xxxx 2, 11110xxx 3; any other lead, a stray continuation byte included, gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        // A sequence that would run past the end gives one '?' for the lead alone; the bytes after
        // it are decoded again on their own.
        if (extra < 0 || i + extra >= utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        // 0x3F >> extra keeps the lead's payload bits: 1 gives 0x1F, 2 gives 0x0F, 3 gives 0x07.
        char32_t code = extra == 0 ? lead : (lead & (0x3F >> extra));
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) { valid = false; break; }
            code = (code << 6) | (cont & 0x3F);
        }
        // Only the lead is consumed; the bytes after it, valid continuations included, are read
        // again as leads, each of those giving its own '?'.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += static_cast<char>(UnicodeToCp1252(code));
        i += extra + 1;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        char32_t code = Cp1252ToUnicode(static_cast<std::uint8_t>(ch));
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}
