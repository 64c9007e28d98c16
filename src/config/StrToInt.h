#pragma once
// Integer text as the settings file stores it: an optional sign, then either
// decimal digits or "$" and hexadecimal digits, leading blanks allowed, nothing
// after the digits. 32-bit: a decimal value must fit the signed range; a
// hexadecimal one may use all 32 bits and wraps ("$FFFFFFFF" is -1).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value, or nothing when the text is not an integer.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// The value; throws std::runtime_error with NotAnInteger(text).
std::int32_t StrToInt(std::string_view text);

// "'<text>' is not a valid integer value".
std::string NotAnInteger(std::string_view text);

// As ReadInteger reads a stored value: as TryStrToInt, and "0x"/"0X" + digits
// (longer than two characters) as hexadecimal.
std::optional<std::int32_t> TryStoredInt(std::string_view text);
