/*
 * Sets up TLS on libcurl easy handles for HTTPS and FTPS, and tells TLS failures apart from other
 * libcurl errors. SetFtpTls turns on explicit FTPS and then uses SetHttpsTls for trust. When
 * CanProtectActiveFtpData rejects the running libcurl, it forces passive mode and records that in
 * a process-wide atomic, which TakePassiveFtpsNotice later reads and clears for logging.
 */
#include "serverlink/CurlTls.h"

#include <atomic>
#include <string>

namespace {

// Whether an active FTPS connection was made passive: 0 not yet, 1 yes and
// not yet told, 2 told.
std::atomic<int> passiveFtps{0};

}  // namespace

void SetHttpsTls(CURL* h, const TlsSettings& tls) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (tls.caFile.empty() && tls.systemCaFolder.empty()) return;  // libcurl's own store
    // CAINFO replaces libcurl's bundle file: the system's store stays trusted
    // through its folder of hashed certificates, named here for certain.
    std::string systemFolder = tls.systemCaFolder;
    // When no folder is configured, libcurl is asked for the folder it was built with, and
    // /etc/ssl/certs is used when it reports none.
    if (systemFolder.empty()) {
        const char* builtIn = nullptr;
        curl_easy_getinfo(h, CURLINFO_CAPATH, &builtIn);
        systemFolder = builtIn ? builtIn : "/etc/ssl/certs";
    }
    curl_easy_setopt(h, CURLOPT_CAPATH, systemFolder.c_str());
    if (!tls.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, tls.caFile.c_str());
}

void SetFtpTls(CURL* h, const TlsSettings& tls, bool passive) {
    if (tls.ftp == FtpTls::Off) return;
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    SetHttpsTls(h, tls);
    // Passive mode, or a libcurl that protects active data, needs nothing more; otherwise a null
    // FTPPORT switches the handle to passive.
    if (passive || CanProtectActiveFtpData()) return;
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr);
    // The compare-exchange only moves 0 to 1, so a notice already taken (2) is never raised again,
    // and concurrent handles set it just once.
    int notYet = 0;
    passiveFtps.compare_exchange_strong(notYet, 1);
}

std::string TakePassiveFtpsNotice() {
    int pending = 1;
    // Only the first caller after a switch sees 1 and moves it to 2; every other call returns
    // empty.
    if (!passiveFtps.compare_exchange_strong(pending, 2)) return {};
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return std::string("PassiveMode=0 sent over TLS as a passive data connection: libcurl ") +
           (info && info->version ? info->version : "?") + " (7.87 up to 8.0) would send an active one in clear text";
}

bool CanProtectActiveFtpData() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info) return false;  // no libcurl: nothing is sent at all
    return info->version_num < 0x075700 || info->version_num >= 0x080000;
}

bool IsTlsFailure(CURLcode code) {
    switch (code) {
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return true;
        default:
            return false;
    }
}
