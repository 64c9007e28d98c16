#pragma once
// Transfers of easy handles run through one multi handle, so that a
// connection an earlier transfer left open (the FTP login) is kept for the
// next one (the upload), and so that no step of libcurl waits on nothing.
//
// curl_easy_perform polls for up to a second when libcurl leaves a transfer
// with no socket to watch and no timer set. libcurl 7.88 does that on a
// reused FTP connection when the reply to EPSV or PASV arrives in the same
// call as the command went out (the usual case on a fast line): the data
// connection is opened only once that second has passed. Here the transfer
// is driven again at once instead.
#include <curl/curl.h>

class CurlTransfers {
public:
    CurlTransfers();  // throws std::runtime_error when libcurl cannot make one
    ~CurlTransfers();
    CurlTransfers(const CurlTransfers&) = delete;
    CurlTransfers& operator=(const CurlTransfers&) = delete;

    // Runs the transfer set up on `easy` to its end, as curl_easy_perform
    // does, and gives libcurl's result. The handle's connection stays in this
    // object's cache until the next transfer or the destruction.
    CURLcode Perform(CURL* easy);

private:
    CURLM* multi_;
};
