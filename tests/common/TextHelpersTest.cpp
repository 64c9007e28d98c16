/*
 * Checks the text helpers: zero padding that widens but never truncates, splitting that keeps
 * empty and untrimmed pieces, exact-byte character counting, case comparison that folds ASCII
 * only, and two-digit upper-case hex.
 */
#include <gtest/gtest.h>

#include "common/TextHelpers.h"

// A width no larger than the text, including zero or a negative width, returns the text as it is;
// an empty text still pads to the full width.
TEST(ZeroPad, PadsNeverCuts) {
    struct Case { std::string text; int width; std::string expected; };
    const Case cases[] = {
        {"7", 2, "07"}, {"12", 2, "12"}, {"123", 2, "123"}, {"", 2, "00"},
        {"5", 0, "5"}, {"5", -3, "5"}, {"9", 6, "000009"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZeroPad(c.text, c.width), c.expected) << c.text << "/" << c.width;
    EXPECT_EQ(ZeroPad(4, 2), "04");
}

// A text with n separators always gives n+1 pieces, so an empty text gives one empty piece and a
// separator at either end gives an empty piece there; a separator such as " ; " must match whole,
// and spaces outside it stay in the pieces.
TEST(SplitString, PiecesStayWhereTheyFall) {
    struct Case { std::string sep, text; TStrArray expected; };
    const Case cases[] = {
        {";", "123;Rossi;Mario", {"123", "Rossi", "Mario"}},
        {";", "", {""}},
        {";", "whole text", {"whole text"}},
        {";", "a;", {"a", ""}},
        {";", ";a", {"", "a"}},
        {";", "a;;b", {"a", "", "b"}},
        {"/", "/folder/", {"", "folder", ""}},
        {" ; ", "x ; y", {"x", "y"}},
        {";", " a ; b ", {" a ", " b "}},
    };
    for (const auto& c : cases) {
        TStrArray pieces;
        EXPECT_EQ(SplitString(pieces, c.sep, c.text), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(pieces, c.expected) << c.text;
    }
}

// The array is emptied before it is filled, so none of the five old entries remain after a
// two-piece split.
TEST(SplitString, ReplacesWhatTheArrayHeld) {
    TStrArray pieces{"1", "2", "3", "4", "5"};
    EXPECT_EQ(SplitString(pieces, ";", "a;b"), 2);
    EXPECT_EQ(pieces, (TStrArray{"a", "b"}));
}

TEST(CountChar, CountsExactBytes) {
    EXPECT_EQ(CountChar("", '/'), 0);
    EXPECT_EQ(CountChar("/a/b", '/'), 2);
    EXPECT_EQ(CountChar("ABC", 'a'), 0);
    EXPECT_EQ(CountChar("aAa", 'a'), 2);
}

TEST(SameText, IgnoresAsciiCaseOnly) {
    EXPECT_TRUE(SameText("Checkbadge", "CheckBadge"));
    EXPECT_TRUE(SameText("$TRSN$", "$trsn$"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_FALSE(SameText("\xE0", "\xC0"));  // accented letters are compared as they are
    EXPECT_EQ(HexByte(0x0A), "0A");
    EXPECT_EQ(HexByte(0xFF), "FF");
}
