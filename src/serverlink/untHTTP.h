#pragma once
// HTTP GET on libcurl: every call uses a fresh handle, follows no
// redirection, bounds every wait (connect 3 s, 10 s in all) and refuses a
// body over 1 MiB. A blank in a URL is sent as "%20". Also the decoding of the Master server's reply: its lines,
// the value of a key, and the plain text of an HTML value.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

class CurlHttpClient final : public HttpClient {
public:
    std::string HttpGetText(const std::string& url) override;
    bool IsUrlReachable(const std::string& url) override;
};

// The largest body a request accepts; a longer one is a failed request.
inline constexpr std::size_t kMaxHttpBody = 1024 * 1024;

// The reply split into lines at CR, LF or CR LF; a final line break adds no
// empty line.
std::vector<std::string> ReplyLines(std::string_view reply);

// The concatenation, in order and without separator, of the values of every
// line whose key equals `key` exactly. A line's key is the text before its
// first "=", its value the text after; a line without "=" has an empty key
// and the whole line as value. Empty when no line matches.
std::string GetReplyValue(const std::vector<std::string>& lines, std::string_view key);

// The plain text of an HTML fragment in Windows-1252: markup removed,
// character references decoded, "<br>" and block boundaries as CR LF, white
// space collapsed as a browser renders it. Characters 1252 cannot hold
// become "?".
std::string HtmlToText(std::string_view html);
