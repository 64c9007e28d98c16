#pragma once
// The decoding of the Master server's reply: its lines, the value of a key,
// and the plain text of an HTML value, each bounded so that any reply
// decodes quickly and shows in a window.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a reply may put in front of people: at most this many lines and
// bytes, however long the reply. A window shows the capped text only.
inline constexpr std::size_t kMaxShownLines = 1000;
inline constexpr std::size_t kMaxShownBytes = 64 * 1024;
// HTML to text converts at most the first kMaxHtmlInput bytes of a value, and
// keeps the first kMaxHtmlTags tags of those: enough for any message, and a
// bound on the parser's work for any markup.
inline constexpr std::size_t kMaxHtmlInput = 64 * 1024;
inline constexpr std::size_t kMaxHtmlTags = 2048;

// The reply split into lines at CR, LF or CR LF; a final line break adds no
// empty line. Every line, however many: the values are looked up in all.
std::vector<std::string> ReplyLines(std::string_view reply);

// The lines to show: the first kMaxShownLines, the last of them cut so that
// all together hold at most kMaxShownBytes bytes.
std::vector<std::string> CapShownLines(std::vector<std::string> lines);

// The concatenation, in order and without separator, of the values of every
// line whose key equals `key` exactly. A line's key is the text before its
// first "=", its value the text after; a line without "=" has an empty key
// and the whole line as value. Empty when no line matches.
std::string GetReplyValue(const std::vector<std::string>& lines, std::string_view key);

// The plain text of an HTML fragment in Windows-1252: markup removed,
// character references decoded, each "<br>" a CR LF (also at the end), a
// block boundary a CR LF between two texts, white space collapsed as a
// browser renders it. Characters 1252 cannot hold become "?". Only the first
// kMaxHtmlInput bytes are converted, attributes are ignored and tags after
// the first kMaxHtmlTags are dropped (their text stays), so any value
// converts quickly; the text holds at most kMaxShownLines lines and
// kMaxShownBytes bytes.
std::string HtmlToText(std::string_view html);
