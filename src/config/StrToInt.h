#pragma once
// Integer text as the settings file stores it: an optional sign, then either
// decimal digits or "$" and hexadecimal digits, leading blanks allowed, nothing
// after the digits. 32-bit: a decimal value must fit the signed range; a
// hexadecimal one may use all 32 bits and wraps ("$FFFFFFFF" is -1).
#include <cstdint>
#include <optional>
#include <string_view>

// The value, or nothing when the text is not an integer.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// The value; throws std::runtime_error "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
