/*
 * Sorts libcurl result codes into the failure kinds the terminal tells apart: a refused login, a
 * certificate problem, or anything else.
 */
#include "serverlink/FtpError.h"

#include <curl/curl.h>

FtpFailure FtpFailureOf(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_LOGIN_DENIED: return FtpFailure::Login;
        case CURLE_PEER_FAILED_VERIFICATION:  // unknown authority, expired, wrong name
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_CERTPROBLEM: return FtpFailure::Certificate;
        default: return FtpFailure::Other;
    }
}
