/*
 * Checks the Windows-1252 conversions: each of the 256 bytes maps to a code point and back with
 * the success flag set, and unmappable code points become '?' with the flag cleared.
 */
#include <gtest/gtest.h>

#include "common/cp1252.h"

TEST(Cp1252, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        bool ok = false;
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<std::uint8_t>(b)), &ok), b);
        EXPECT_TRUE(ok) << b;
    }
}

TEST(Cp1252, KnownMappings) {
    struct Case { std::uint8_t byte; char32_t code; };
    // Some bytes from 0x80 to 0x9F map to code points elsewhere, while 0x81, 0x8D, 0x8F, 0x90 and
    // 0x9D map to their own value.
    const Case cases[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90},
                          {0x9D, 0x9D}, {0x9F, 0x178}, {0xE0, 0xE0}, {0x41, 0x41}, {0x96, 0x2013}};
    for (const auto& c : cases) EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
}

TEST(Cp1252, UnmappableBecomesQuestionMark) {
    bool ok = true;
    EXPECT_EQ(UnicodeToCp1252(0x4E2D, &ok), '?');
    EXPECT_FALSE(ok);
    EXPECT_EQ(Utf8ToCp1252("perch\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "perch\xE9 \x80 ?");
    EXPECT_EQ(Cp1252ToUtf8("perch\xE9 \x80"), "perch\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToCp1252("bad \xC3"), "bad ?");
}
