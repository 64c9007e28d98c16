#include "serverlink/HttpClient.h"

#include "platform/SystemLog.h"
#include "serverlink/CurlGlobal.h"
#include "serverlink/CurlTls.h"

#include <algorithm>
#include <memory>

namespace {

void EnsureCurlInitialised() {
    if (const CURLcode init = CurlGlobalInit(); init != CURLE_OK) throw HttpError(std::string("HTTP client unavailable: ") + curl_easy_strerror(init));
}

struct Body {
    std::string bytes;
    bool tooLarge = false;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t len = size * count;
    if (body->bytes.size() + len > kMaxHttpBody) {
        body->tooLarge = true;
        return 0;  // anything but len aborts the transfer
    }
    body->bytes.append(data, len);
    return len;
}

// The text with every `from` replaced by `to`.
std::string ReplaceChar(std::string_view text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// "scheme://host:port" of a URL, without the login, the path or the query
// (which carry the punch); the URL itself when libcurl cannot read it.
std::string ServerOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
    std::string server;
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return url;
        server += (part == CURLUPART_HOST ? "://" : part == CURLUPART_PORT ? ":" : "") + std::string(text);
        curl_free(text);
    }
    return server;
}

}  // namespace

// One GET on a fresh handle; the raw body, or HttpError.
std::string CurlHttpClient::Get(const std::string& url) {
    const TlsSettings& tls = tls_;
    EnsureCurlInitialised();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw HttpError("HTTP request failed: cannot create the HTTP client");

    Body body;
    char error[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    // libcurl refuses a URL with a blank in it, and people type Master, the
    // template and the time server address: their blanks go out as "%20".
    const std::string wireUrl = ReplaceChar(url, ' ', "%20");
    curl_easy_setopt(h, CURLOPT_URL, wireUrl.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHttpBody));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    SetHttpsTls(h, tls);

    const CURLcode rc = curl_easy_perform(h);
    if (body.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw HttpError("HTTP request failed: the reply is larger than 1 MiB");
    const std::string reason = rc == CURLE_OK ? "" : error[0] != '\0' ? error : curl_easy_strerror(rc);
    if (log_ && (rc == CURLE_OK || IsTlsFailure(rc))) {
        // The refresh asks every minute: a server's failure is written when
        // it first happens, not at each request.
        const std::string server = ServerOf(wireUrl);
        const std::lock_guard<std::mutex> lock(logged_mutex_);
        std::string& last = logged_[server];
        if (rc != CURLE_OK && last != reason) LogFailure(*log_, "TLS with " + server, reason);
        last = reason;
    }
    if (rc != CURLE_OK) throw HttpError("HTTP request failed: " + reason);
    // 4xx and 5xx already failed above. A redirection is a complete answer:
    // it is not followed, and its own body is the reply.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 400)
        throw HttpError("HTTP request failed: the server answered " + std::to_string(status));
    return std::move(body.bytes);
}

std::string CurlHttpClient::HttpGetText(const std::string& url) { return ReplaceChar(Get(url), '|', "<br>"); }

bool CurlHttpClient::IsUrlReachable(const std::string& url) {
    std::string failure;
    return ProbeUrl(url, failure);
}

bool CurlHttpClient::ProbeUrl(const std::string& url, std::string& failure) {
    try {
        Get(url);
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
        return false;
    }
}
