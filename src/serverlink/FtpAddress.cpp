/*
 * Turns the FTP settings into what libcurl takes: a cleaned host name, a server label for
 * messages, a URL joined part by part by libcurl's parser, and the options every FTP handle
 * shares.
 */
#include "serverlink/FtpAddress.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>


std::string FtpHostName(std::string host) {
    if (host.size() >= 6 && ::strncasecmp(host.c_str(), "ftp://", 6) == 0) host.erase(0, 6);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

std::string FtpServerName(const std::string& host, long port) { return host + ":" + std::to_string(port); }

std::string FtpUrl(const std::string& host, long port, const std::string& path) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url) throw FtpError("FTP client unavailable: out of memory");
    // The scheme is fixed, so a failure here is reported as a bad host.
    if (curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK)
        throw FtpError("Invalid FTP host: " + host);
    if (curl_url_set(url.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0) != CURLUE_OK)
        throw FtpError("Invalid FTP port: " + std::to_string(port));
    if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK)
        throw FtpError("Invalid FTP folder or file name");
    char* text = nullptr;
    // libcurl allocates the joined URL; it is copied into a std::string and then released with
    // curl_free.
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) throw FtpError("Invalid FTP address");
    std::string result(text);
    curl_free(text);
    return result;
}

void SetFtpLogin(CURL* h, const std::string& username, const std::string& password, bool passive,
                 long timeoutSeconds) {
    // Only the ftp scheme is allowed, so a URL can never move the handle to another protocol; TLS
    // comes from SetFtpTls instead.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    // NOSIGNAL stops libcurl from using signals for its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERNAME, username.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
    // A null FTPPORT selects passive mode; "-" makes active mode use the local address of the
    // control connection.
    curl_easy_setopt(h, CURLOPT_FTPPORT, passive ? nullptr : "-");
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);  // a passive reply never sends data to another host
    // The same limit covers connecting with the login and waiting for each reply.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeoutSeconds);
}
