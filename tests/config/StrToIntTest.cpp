/*
 * Checks TryStrToInt and StrToInt on the integer texts they take: an optional sign, leading
 * blanks, and decimal or '$'-prefixed hexadecimal digits that fit in 32 bits. Trailing blanks,
 * letters and other prefixes are refused.
 */
#include <gtest/gtest.h>

#include "config/StrToInt.h"

TEST(StrToInt, AcceptedAndRefusedForms) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"21", 21},
        {"-30", -30},
        {"+7", 7},
        {"  12", 12},
        {"$1F", 31},
        {"$1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"12 ", std::nullopt},
        {"1a", std::nullopt},
        {"0x1A", std::nullopt},  // "0x" is ReadInteger's business, not the parser's
        {"$G1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(StrToInt, ThrowsTheConversionError) {
    EXPECT_EQ(StrToInt("$4B"), 75);
    try {
        StrToInt("$G1");
        // Reached only when StrToInt("$G1") returns instead of throwing.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'$G1' is not a valid integer value");
    }
}
