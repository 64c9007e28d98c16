#pragma once
// HTTP GET on libcurl: every call uses a fresh handle, follows no
// redirection, bounds every wait (connect 3 s, 10 s in all) and refuses a
// body over 1 MiB. A blank in a URL is sent as "%20". The reply's decoding
// is in serverlink/ServerReply.h.
#include "config/TlsSettings.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

class SystemLog;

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
    // As IsUrlReachable; when false, `failure` says why (libcurl's text where
    // the client has it).
    virtual bool ProbeUrl(const std::string& url, std::string& failure) {
        if (IsUrlReachable(url)) return true;
        failure = "HTTP request failed: no answer from " + url;
        return false;
    }
};

// An https:// address is verified against the system's store plus
// tls.caFile (serverlink/CurlTls.h); a certificate that does not verify is a
// failed request with libcurl's text. A failure of TLS (a certificate that
// does not verify, a handshake that fails) is also written to `log`, when
// given, as "TLS with <scheme://host:port>: <libcurl's reason>": once for
// each server and reason, again after that server answered.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(TlsSettings tls = {}, SystemLog* log = nullptr) : tls_(std::move(tls)), log_(log) {}
    std::string HttpGetText(const std::string& url) override;
    bool IsUrlReachable(const std::string& url) override;
    bool ProbeUrl(const std::string& url, std::string& failure) override;

private:
    std::string Get(const std::string& url);

    TlsSettings tls_;
    SystemLog* log_;
    std::mutex logged_mutex_;
    std::map<std::string, std::string> logged_;  // server -> the TLS failure last written
};

// The largest body a request accepts; a longer one is a failed request.
inline constexpr std::size_t kMaxHttpBody = 1024 * 1024;
