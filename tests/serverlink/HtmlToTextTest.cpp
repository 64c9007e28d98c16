#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serverlink/untHTTP.h"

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
        {"Mario<br>", "Mario"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(HtmlToText(c.html), c.text);
    }
}

// Unclosed nesting this deep once took minutes (parse errors recorded) and
// could overflow a recursive walk.
TEST(HtmlToText, DeeplyNestedMarkupIsHandled) {
    std::string html;
    for (int i = 0; i < 50000; ++i) html += "<span>";
    html += "fondo";
    EXPECT_EQ(HtmlToText(html), "fondo");
}
