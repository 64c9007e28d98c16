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

// Equal texts when ASCII letter case is ignored (section and key names,
// placeholders).
bool SameText(std::string_view a, std::string_view b);

// A byte as two upper-case hexadecimal digits.
std::string HexByte(unsigned char byte);
