#pragma once
// libcurl's process-wide set-up, shared by the HTTP and FTP clients.
#include <curl/curl.h>

// Runs curl_global_init once, even when several threads arrive together,
// and gives its result to every caller.
inline CURLcode CurlGlobalInit() {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    return init;
}
