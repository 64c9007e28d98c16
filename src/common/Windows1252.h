#pragma once
// Windows-1252, the single-byte code page of every text the program stores.
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a byte. The five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code points of the same value,
// so all 256 bytes round-trip.
char32_t Cp1252ToUnicode(std::uint8_t byte);

// The byte for a code point, or '?' when 1252 cannot hold it; `ok` says which.
std::uint8_t UnicodeToCp1252(char32_t code, bool* ok = nullptr);

// UTF-8 <-> Windows-1252 for texts that cross into the Qt-free core from
// command-line tools and files written by people. Only well-formed UTF-8
// (shortest forms, no surrogates, nothing beyond U+10FFFF) decodes; each
// broken sequence, like each code point 1252 cannot hold, becomes one "?".
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-16 LE (no byte-order mark) <-> Windows-1252, as the Windows ANSI
// conversion does: a code unit 1252 cannot hold becomes "?". The first
// answers false when anything became "?" (that, a lone surrogate, an odd
// last byte): writing the text back would then change the file.
bool Utf16LeToCp1252(std::string_view utf16, std::string& out);
std::string Cp1252ToUtf16Le(std::string_view bytes);
