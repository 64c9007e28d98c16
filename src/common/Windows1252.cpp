/*
 * Maps single Windows-1252 bytes to Unicode code points and back, and builds the UTF-8 and UTF-16
 * LE conversions on that mapping. Only the 32 bytes 0x80..0x9F need the table; every other byte
 * equals its code point. The reverse lookup therefore scans the table only for code points outside
 * 0x00..0x7F and 0xA0..0xFF. Utf8ToCp1252 decodes each sequence to one code point before mapping
 * it, so every input sequence, broken or not, gives exactly one output byte.
 */
#include "common/Windows1252.h"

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
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The well-formed sequences: the range of the second byte excludes
        // overlong forms (E0, F0), surrogates (ED) and code points beyond
        // U+10FFFF (F4); C0, C1 and F5..FF never lead.
        int need = 0;
        char32_t code = 0;
        // low and high bound the second byte only; the loop widens them to 80..BF once that byte
        // has passed.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += '?';
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        int got = 0;
        // Stops early at the end of the text or at the first byte out of range, leaving next on
        // that byte so that the outer loop reads it again as a lead.
        for (; got < need && next < n; ++got, ++next) {
            const auto cont = static_cast<unsigned char>(utf8[next]);
            if (cont < low || cont > high) break;
            code = (code << 6) | (cont & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        // A broken sequence is one "?" for the lead and the bytes that fit;
        // the byte that broke it starts afresh.
        out += got == need ? static_cast<char>(UnicodeToCp1252(code)) : '?';
        // E2 82 41 reads E2, accepts 82, rejects 41; one '?' is written, and i moves to 41, which
        // then becomes 'A'.
        i = next;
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
            // Two bytes cover U+0080..U+07FF: the byte 0xE9 is U+00E9, giving C3 A9.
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

bool Utf16LeToCp1252(std::string_view utf16, std::string& out) {
    out.clear();
    out.reserve(utf16.size() / 2);
    // An odd length already makes the result inexact; the loop stops before the lone last byte and
    // drops it.
    bool exact = utf16.size() % 2 == 0;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        // Little-endian: the first byte is the low half, so the bytes 41 00 give U+0041.
        const char32_t unit = static_cast<unsigned char>(utf16[i]) | (static_cast<unsigned char>(utf16[i + 1]) << 8);
        bool ok = false;
        out += static_cast<char>(UnicodeToCp1252(unit, &ok));  // a surrogate is never 1252
        exact = exact && ok;
    }
    return exact;
}

std::string Cp1252ToUtf16Le(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const char32_t code = Cp1252ToUnicode(static_cast<std::uint8_t>(ch));
        // Low byte first, then the next eight bits; no byte-order mark is written.
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
    }
    return out;
}
