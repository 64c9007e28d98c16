/*
 * Parses 32-bit integer text. TryStrToInt does the work, StrToInt throws its NotAnInteger message,
 * and TryStoredInt rewrites a "0x" prefix as "$" before parsing.
 */
#include "config/StrToInt.h"

#include <stdexcept>
#include <string>

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    // Text with nothing after the blanks, sign and "$" is refused: "", "-" and " $" give nothing.
    if (i == text.size()) return std::nullopt;

    // Magnitude limit: 32 bits for hexadecimal, 2^31 (for -2147483648) for decimal.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // The check after each digit keeps the value at most 0xFFFFFFFF before the next multiply,
        // so the 64-bit sum cannot overflow.
        if (value > limit) return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // Two's complement: "-2147483648" gives 0x80000000, the smallest int32, and "-$1" gives -1.
    if (negative) bits = ~bits + 1u;
    return static_cast<std::int32_t>(bits);
}

std::int32_t StrToInt(std::string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    throw std::runtime_error(NotAnInteger(text));
}

std::string NotAnInteger(std::string_view text) { return "'" + std::string(text) + "' is not a valid integer value"; }

std::optional<std::int32_t> TryStoredInt(std::string_view text) {
    // "0x" alone falls through and fails at the "x". "0x-1" becomes "$-1" and fails, since a sign
    // is read only before the "$".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return TryStrToInt("$" + std::string(text.substr(2)));
    return TryStrToInt(text);
}
