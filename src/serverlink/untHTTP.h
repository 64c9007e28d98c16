#pragma once
// HTTP GET on libcurl: every call uses a fresh handle, follows no
// redirection, bounds every wait (connect 3 s, 10 s in all) and refuses a
// body over 1 MiB.
#include <stdexcept>
#include <string>

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // The body as bytes with every "|" turned into "<br>"; throws HttpError
    // on any failure (no answer, 4xx/5xx, a redirection, a body too large).
    virtual std::string HttpGetText(const std::string& url) = 0;
    // False where HttpGetText would throw.
    virtual bool IsUrlReachable(const std::string& url) = 0;
};

class CurlHttpClient final : public HttpClient {
public:
    std::string HttpGetText(const std::string& url) override;
    bool IsUrlReachable(const std::string& url) override;
};
