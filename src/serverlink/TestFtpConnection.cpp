#include "serverlink/TestFtpConnection.h"

#include <curl/curl.h>

#include <memory>

#include "common/TextHelpers.h"
#include "serverlink/CurlGlobal.h"
#include "serverlink/CurlTls.h"
#include "serverlink/FtpAddress.h"

namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

FtpTestResult FolderNotFound(const std::string& piece) {
    return {-2, "ERRORE: Cartella \"" + piece + "\" non trovata", {}};
}

// A CR, LF or NUL cannot be part of an FTP command's argument: sent as it is,
// it would end the CWD and start another command.
bool FitsOneCommand(const std::string& piece) { return piece.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

}  // namespace

FtpTestResult TestFtpConnection(const std::string& host, int port, int timeoutSeconds, bool passive,
                                const std::string& username, const std::string& password,
                                const std::string& folderPath, const TlsSettings& tls) {
    if (const CURLcode init = CurlGlobalInit(); init != CURLE_OK) return {-1, {}, curl_easy_strerror(init)};
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return {-1, {}, "out of memory"};

    std::string url;
    try {
        url = FtpUrl(FtpHostName(host), FtpPort(port), "/");
    } catch (const FtpError& error) {
        return {-1, {}, error.what()};
    }
    const long timeout = FtpTimeout(timeoutSeconds);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    SetFtpLogin(h, username, password, passive, timeout);  // the connection and the login
    SetFtpTls(h, tls, passive);
    // No CWD of libcurl's own: the only folder changes are the test's, and a
    // reused connection stays in the folder the previous step entered.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    if (const CURLcode rc = curl_easy_perform(h); rc != CURLE_OK)
        return {-1, {}, error[0] != '\0' ? error : curl_easy_strerror(rc)};

    TStrArray pieces;
    SplitString(pieces, "/", folderPath);
    const int slashes = CountChar(folderPath, '/');
    if (slashes == 0) return {};

    for (int i = 0; i <= slashes && i < static_cast<int>(pieces.size()); ++i) {
        const std::string& piece = pieces[static_cast<std::size_t>(i)];
        if (!FitsOneCommand(piece)) return FolderNotFound(piece);
        CurlList quote(curl_slist_append(nullptr, ("CWD " + piece).c_str()), &curl_slist_free_all);
        if (!quote) return FolderNotFound(piece);
        curl_easy_setopt(h, CURLOPT_QUOTE, quote.get());
        const CURLcode rc = curl_easy_perform(h);
        curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
        // A new connection would start from the login folder, not from the
        // folder the previous piece entered.
        long newConnections = 0;
        curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &newConnections);
        if (rc != CURLE_OK || newConnections != 0) return FolderNotFound(piece);
    }
    return {};
}
