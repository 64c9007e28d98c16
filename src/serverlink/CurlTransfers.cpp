#include "serverlink/CurlTransfers.h"

#include <algorithm>
#include <stdexcept>
#include <sys/select.h>

namespace {

// The longest single wait, as curl_easy_perform's; libcurl shortens it to
// its next timer.
constexpr int kLongestWaitMs = 1000;
// A wait while libcurl names no socket a second time in a row: it is then
// waiting on something it cannot show (a resolver), and is asked again soon.
constexpr long kBlindWaitMs = 10;

// True when libcurl names at least one socket to wait on.
bool HasSocketsToWatch(CURLM* multi) {
    fd_set read, write, except;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&except);
    int maxFd = -1;
    return curl_multi_fdset(multi, &read, &write, &except, &maxFd) == CURLM_OK && maxFd >= 0;
}

}  // namespace

CurlTransfers::CurlTransfers() : multi_(curl_multi_init()) {
    if (!multi_) throw std::runtime_error("out of memory");
}

CurlTransfers::~CurlTransfers() { curl_multi_cleanup(multi_); }

CURLcode CurlTransfers::Perform(CURL* easy) {
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    int running = 1;
    int blindRounds = 0;
    for (;;) {
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) break;
        long waitMs = -1;
        curl_multi_timeout(multi_, &waitMs);
        if (HasSocketsToWatch(multi_)) {
            blindRounds = 0;
        } else if (blindRounds++ == 0) {
            continue;  // the next step starts at once
        } else {
            waitMs = waitMs < 0 ? kBlindWaitMs : std::min(waitMs, kBlindWaitMs);
        }
        if (waitMs < 0 || waitMs > kLongestWaitMs) waitMs = kLongestWaitMs;
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
    curl_multi_remove_handle(multi_, easy);
    return result;
}
