#pragma once
// libcurl, loaded when the first request needs it instead of at the
// program's start: CurlLibrary.cpp defines the curl_* functions the clients
// call and forwards them to the library opened with dlopen on first use.
// Nothing uses the network before the main window's first paint, and libcurl
// with the libraries it pulls in (TLS, SSH, LDAP, ...) more than doubles what
// the dynamic loader has to map and relocate at start.
//
// When the library cannot be opened, curl_global_init answers
// CURLE_FAILED_INIT, curl_easy_strerror gives LoadedCurl().Error() (which
// names the library and why), curl_version_info gives null, and every other
// function fails as libcurl does when out of memory (a null handle, an error
// code).
#include <string>

#include <curl/curl.h>

// One opened libcurl and the functions taken from it.
class CurlLibrary {
public:
    // Opens `soname` (dlopen, not shared with the program's own symbols) and
    // takes every function the clients use; Loaded() is false, and Error()
    // says why, when the library or one of its functions is missing.
    explicit CurlLibrary(const char* soname);
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_fdset) multi_fdset = nullptr;
    decltype(&::curl_multi_timeout) multi_timeout = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The process's libcurl ("libcurl.so.4"), opened by the first call, from
// whichever thread, exactly once.
const CurlLibrary& LoadedCurl();
