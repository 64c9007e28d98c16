#pragma once
// HTTP GET on libcurl: every call uses a fresh handle, follows no
// redirection, bounds every wait (connect 3 s, 10 s in all) and refuses a
// body over 1 MiB. A blank in a URL is sent as "%20". Also the decoding of the Master server's reply: its lines,
// the value of a key, and the plain text of an HTML value.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/TlsSettings.h"

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // The body as bytes with every "|" turned into "<br>"; throws HttpError
    // on any failure (no connection, a broken one, 4xx/5xx, a body too
    // large). A redirection (3xx) is an answer: not followed, its body returned.
    virtual std::string HttpGetText(const std::string& url) = 0;
    // False where HttpGetText would throw.
    virtual bool IsUrlReachable(const std::string& url) = 0;
};

// An https:// address is verified against the system's store plus
// tls.caFile (serverlink/CurlTls.h); a certificate that does not verify is a
// failed request with libcurl's text.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(TlsSettings tls = {}) : tls_(std::move(tls)) {}
    std::string HttpGetText(const std::string& url) override;
    bool IsUrlReachable(const std::string& url) override;

private:
    TlsSettings tls_;
};

// The largest body a request accepts; a longer one is a failed request.
inline constexpr std::size_t kMaxHttpBody = 1024 * 1024;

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
