#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

TEST(HtmlToText, Table) {
    struct Case {
        std::string html;
        std::string text;  // Windows-1252
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"Buongiorno", "Buongiorno"},
        {"Buongiorno<br>Mario", "Buongiorno\r\nMario"},
        {"Buongiorno <BR/> Mario", "Buongiorno\r\nMario"},
        {"a<br><br>b", "a\r\n\r\nb"},
        {"Mario<br>", "Mario\r\n"},               // a <br> at the end is a line break too
        {"a<br><br>", "a\r\n\r\n"},
        {"<br>", "\r\n"},
        {"<p>uno</p>", "uno"},                    // a block boundary only between texts
        {"<p>uno</p><br>", "uno\r\n\r\n"},
        {"<div>a<br></div>", "a\r\n"},
        {"<b>Buongiorno</b> <i>Mario</i> Rossi", "Buongiorno Mario Rossi"},
        {"  a \t\r\n  b  ", "a b"},
        {"Caff&egrave; &amp; t&#232; &lt;ok&gt;", "Caff\xE8 & t\xE8 <ok>"},
        {"&euro;&nbsp;5", "\x80\xA0" "5"},
        {"caf\xE9 \x80", "caf\xE9 \x80"},  // 1252 bytes come through
        {"&#x4E2D;!", "?!"},             // not in 1252
        {"a < b & c", "a < b & c"},      // broken markup is text
        {"<p>uno</p><p>due</p>", "uno\r\ndue"},
        {"x<div> a </div>y", "x\r\na\r\ny"},
        {"<ul><li>a</li><li>b</li></ul>", "a\r\nb"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\r\nc"},
        {"<pre>a  b\nc</pre>", "a  b\r\nc"},
        {"<script>alert(1)</script><style>b{}</style>ok<!-- note -->", "ok"},
        {"<b>unclosed <i>tags", "unclosed tags"},
        {"<a title=\"x>y\" href='<b>' data=z>link</a>", "link"},  // attributes, with ">" in quotes
        {"<span a=1 b = 2 c=\"3\"d/>x</span>", "x"},
        {"<BR CLEAR=ALL>x<Br/>y", "\r\nx\r\ny"},
        {"a <3 b</ c> <!-- <b> --> d", "a <3 b d"},
        {"ok<a title=\"never closed", "ok"},       // a tag cut off by the end is dropped
        {"ok <b", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(HtmlToText(c.html), c.text);
    }
}

std::size_t Lines(const std::string& text) {
    std::size_t lines = 1;
    for (std::size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2)) ++lines;
    return lines;
}

std::string Repeat(const std::string& unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// Markup that once crashed the program (nesting deep enough to overflow the
// stack when the tree was freed) or took gumbo minutes (nesting, thousands
// of attributes, formatting elements reopened again and again).
TEST(HtmlToText, HostileMarkupConvertsToItsText) {
    std::string attributes = "<b";
    for (int i = 0; attributes.size() < 1000000; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
    std::string reopened = "<div>";
    for (int i = 0; i < 200; ++i) reopened += "<b id=" + std::to_string(i) + ">";
    reopened += Repeat("</div><div>x", 90000);
    struct Case {
        const char* name;
        std::string html;
        std::string starts;
    };
    const Case cases[] = {
        {"262144 nested q", "inizio" + Repeat("<q>", 262144) + "fondo", "inizio"},
        {"nested div", "inizio" + Repeat("<div>", 200000), "inizio"},
        {"nested span", "inizio" + Repeat("<span>", 50000) + "fondo", "inizio"},
        {"nested table", "inizio" + Repeat("<table><tr><td>", 60000), "inizio"},
        {"attributes", "inizio" + attributes + ">x", "inizio"},
        {"reopened formatting", "inizio" + reopened, "inizio\r\nx"},
        {"misnested", "inizio" + Repeat("<b><p><i></b>x</p>", 50000), "inizio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = HtmlToText(c.html);
        EXPECT_EQ(text.substr(0, c.starts.size()), c.starts);
        EXPECT_LE(text.size(), kMaxShownBytes);
        EXPECT_LE(Lines(text), kMaxShownLines);
    }
}

TEST(HtmlToText, TextAfterTheTagCapStays) {
    EXPECT_EQ(HtmlToText(Repeat("<div>", 3000) + "fondo"), "fondo");
    EXPECT_EQ(HtmlToText(Repeat("<span>a</span>", 3000)), std::string(3000, 'a'));
    // The end of a script that began within the cap still ends it.
    EXPECT_EQ(HtmlToText(Repeat("<i>", kMaxHtmlTags - 1) + "<script>x</script>fondo"), "fondo");
}

TEST(HtmlToText, TheTextIsCapped) {
    const std::string lines = HtmlToText(Repeat("x<br>", 5000));
    EXPECT_EQ(lines, Repeat("x\r\n", kMaxShownLines - 1) + "x");
    EXPECT_EQ(HtmlToText(Repeat("<br>", 5000)), Repeat("\r\n", kMaxShownLines - 1));
    // Only the first kMaxHtmlInput bytes are read.
    EXPECT_EQ(HtmlToText(std::string(300000, 'y')), std::string(kMaxHtmlInput, 'y'));
}
