#pragma once
// Small text helpers over single-byte (Windows-1252) strings.
#include <string>
#include <string_view>
#include <vector>

using TStrArray = std::vector<std::string>;

// Puts "0" characters in front of the text up to the width; never cuts.
std::string ZeroPad(std::string_view text, int width);
std::string ZeroPad(long long value, int width);

// Splits the text at every occurrence of the separator; empty pieces stay.
// The array is replaced by the pieces; returns their number.
int SplitString(TStrArray& pieces, std::string_view separator, std::string_view text);

// How many times the character occurs in the text (case counts).
int CountChar(std::string_view text, char c);

// The letters A to Z (a to z) in the other case; every other byte (accented
// letters included) stays as it is.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The text with a to z made upper case.
std::string UpperAscii(std::string text);

// Equal texts when ASCII letter case is ignored (section and key names,
// placeholders).
bool SameText(std::string_view a, std::string_view b);

// A byte as two upper-case hexadecimal digits.
std::string HexByte(unsigned char byte);

// A line break or another control character: bytes below 0x20, and 0x7F.
// Such a byte would end a line in a file or a protocol, or act on a terminal.
inline bool IsControlChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}
bool HasControlChar(std::string_view text);
