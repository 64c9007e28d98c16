#include <gtest/gtest.h>

#include "common/Windows1252.h"

TEST(Cp1252, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        bool ok = false;
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(static_cast<std::uint8_t>(b)), &ok), b);
        EXPECT_TRUE(ok) << b;
    }
}

TEST(Cp1252, KnownMappings) {
    struct Case { std::uint8_t byte; char32_t code; };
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

// Only the shortest form of a code point is UTF-8. Overlong forms (which
// would smuggle a "<" past a filter), surrogates, code points beyond
// U+10FFFF and cut sequences become "?": one for each lead byte with the
// continuation bytes that could still have followed it, one for each other
// stray byte.
TEST(Cp1252, Utf8DecoderAcceptsOnlyShortestForms) {
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xC5\xB8", "a\xE9\x80\x9F"},  // valid: e acute, euro, Y diaeresis
        {"\xF0\x9F\x98\x80!", "?!"},                       // valid, but not in 1252
        {"\xC0\xBC", "??"},                                  // overlong "<"
        {"\xE0\x80\xBC", "???"},
        {"\xF0\x80\x80\xBC", "????"},
        {"\xC1\xBF", "??"},
        {"\xE0\x9F\xBF", "???"},                            // overlong U+07FF
        {"\xE0\xA0\x80", "?"},                              // U+0800, the shortest 3-byte form
        {"\xED\xA0\x80", "???"},                            // surrogate U+D800
        {"\xED\x9F\xBF", "?"},                              // U+D7FF is fine
        {"\xF4\x90\x80\x80", "????"},                      // beyond U+10FFFF
        {"\xF5\x80\x80\x80", "????"},
        {"\xF4\x8F\xBF\xBF", "?"},                         // U+10FFFF itself
        {"\x80\xBF\xFE\xFF", "????"},                      // stray bytes
        {"\xE2\x82", "?"},                                   // cut at the end
        {"\xE2\x82<", "?<"},                                 // cut before an ASCII byte
        {"\xF0\x9F\x98\xC3\xA9", "?\xE9"},
        {"\xC3", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes);
    }
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(every)), every);
}
