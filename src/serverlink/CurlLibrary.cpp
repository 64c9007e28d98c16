// The curl_* functions the program calls, forwarding to libcurl opened on
// first use (see CurlLibrary.h). Same names and signatures as libcurl's, so
// the clients are written against <curl/curl.h> as usual.
#define CURL_DISABLE_TYPECHECK  // curl_easy_setopt and _getinfo are defined here, not checked macros
#include "serverlink/CurlLibrary.h"

#include <cstdarg>
#include <dlfcn.h>

namespace {

// Looks up one libcurl function by name and stores it in the given pointer. Only the first name
// that is absent is written into `error`, so the message names one function. The return value
// tells whether this one was found.
template <class Function>
bool Take(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr && error.empty()) error = std::string("the function ") + name + " is missing";
    return function != nullptr;
}

}  // namespace

// Binds the library lazily and locally, so its symbols do not leak into the global namespace of
// later dlopen calls. On failure error_ is set and handle_ stays unset.
CurlLibrary::CurlLibrary(const char* soname) {
    // Bound as curl(1) binds it: libcurl resolves its own symbols at once (it is
    // linked so), the libraries it pulls in on their first call. RTLD_NOW
    // would bind every one of those too, some 0.3 ms of a windowless sending.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error_ = std::string("the network library ") + soname + " cannot be loaded: " + (why ? why : "unknown error");
        return;
    }
    std::string missing;
    // `&=` does not short-circuit, so every lookup still runs after one fails. For example, with
    // both curl_url and curl_multi_poll absent, `all` ends false and `missing` names curl_url, the
    // first one tried.
    bool all = Take(handle, "curl_global_init", global_init, missing);
    all &= Take(handle, "curl_easy_init", easy_init, missing);
    all &= Take(handle, "curl_easy_setopt", easy_setopt, missing);
    all &= Take(handle, "curl_easy_perform", easy_perform, missing);
    all &= Take(handle, "curl_easy_getinfo", easy_getinfo, missing);
    all &= Take(handle, "curl_easy_cleanup", easy_cleanup, missing);
    all &= Take(handle, "curl_easy_strerror", easy_strerror, missing);
    all &= Take(handle, "curl_free", free, missing);
    all &= Take(handle, "curl_slist_append", slist_append, missing);
    all &= Take(handle, "curl_slist_free_all", slist_free_all, missing);
    all &= Take(handle, "curl_url", url, missing);
    all &= Take(handle, "curl_url_cleanup", url_cleanup, missing);
    all &= Take(handle, "curl_url_get", url_get, missing);
    all &= Take(handle, "curl_url_set", url_set, missing);
    all &= Take(handle, "curl_version_info", version_info, missing);
    all &= Take(handle, "curl_multi_init", multi_init, missing);
    all &= Take(handle, "curl_multi_add_handle", multi_add_handle, missing);
    all &= Take(handle, "curl_multi_remove_handle", multi_remove_handle, missing);
    all &= Take(handle, "curl_multi_perform", multi_perform, missing);
    all &= Take(handle, "curl_multi_poll", multi_poll, missing);
    all &= Take(handle, "curl_multi_fdset", multi_fdset, missing);
    all &= Take(handle, "curl_multi_timeout", multi_timeout, missing);
    all &= Take(handle, "curl_multi_info_read", multi_info_read, missing);
    all &= Take(handle, "curl_multi_cleanup", multi_cleanup, missing);
    // One absent function makes the whole library unusable: the handle is closed, and none of the
    // pointers already taken may be called.
    if (!all) {
        error_ = std::string("the network library ") + soname + " cannot be used: " + missing;
        dlclose(handle);
        return;
    }
    // handle_ is set only here, after every one of the lookups above succeeded.
    handle_ = handle;
}

// The library stays mapped: libcurl keeps process-wide state (TLS) that its
// handles and threads may still use while the program ends.
CurlLibrary::~CurlLibrary() = default;

// A function-local static is built once, on the first call, and C++ makes that first build safe
// when threads arrive together. A failed load is kept too: it is never tried again in this
// process.
const CurlLibrary& LoadedCurl() {
    static const CurlLibrary library("libcurl.so.4");
    return library;
}

namespace {

// Null when the load failed, so each wrapper below returns its own failure value instead of
// calling through an empty pointer.
const CurlLibrary* Curl() {
    const CurlLibrary& library = LoadedCurl();
    return library.Loaded() ? &library : nullptr;
}

}  // namespace

extern "C" {

// CURLE_FAILED_INIT is also what CurlGlobalInit then keeps and hands to every caller for good.
CURLcode curl_global_init(long flags) {
    const CurlLibrary* c = Curl();
    return c ? c->global_init(flags) : CURLE_FAILED_INIT;
}


CURL* curl_easy_init(void) {
    const CurlLibrary* c = Curl();
    return c ? c->easy_init() : nullptr;
}

// The third argument's type follows from the option's number: below 10000 a
// long, then an object pointer, a function pointer, a curl_off_t (30000) and
// a struct curl_blob pointer (40000).
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    // A va_list must be read with the type the caller passed. So the option's range picks the
    // type, and the value is forwarded as that type. For example, an option numbered 10002 lies in
    // the object-pointer range and is read as a void*.
    const CurlLibrary* c = Curl();
    if (!c) return CURLE_FAILED_INIT;
    std::va_list args;
    va_start(args, option);
    CURLcode rc;
    // Below CURLOPTTYPE_OBJECTPOINT, that is a long.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = c->easy_setopt(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = c->easy_setopt(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using AnyFunction = void (*)(void);
        rc = c->easy_setopt(curl, option, va_arg(args, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = c->easy_setopt(curl, option, va_arg(args, curl_off_t));
    } else {
        // From CURLOPTTYPE_BLOB up, the argument is a struct curl_blob pointer, read as a plain
        // object pointer.
        rc = c->easy_setopt(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return rc;
}

// Without the library, a transfer fails as libcurl's own initialisation failure would.
CURLcode curl_easy_perform(CURL* curl) {
    const CurlLibrary* c = Curl();
    return c ? c->easy_perform(curl) : CURLE_FAILED_INIT;
}

// Every CURLINFO_* takes a pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const CurlLibrary* c = Curl();
    if (!c) return CURLE_FAILED_INIT;
    std::va_list args;
    va_start(args, info);
    // Only the one pointer argument is read, and the answer is written through it by libcurl
    // itself.
    void* answer = va_arg(args, void*);
    va_end(args);
    return c->easy_getinfo(curl, info, answer);
}

// With no library, no easy handle can have been made, so there is nothing to clean up.
void curl_easy_cleanup(CURL* curl) {
    if (const CurlLibrary* c = Curl()) c->easy_cleanup(curl);
}


// Without the library, the load error is returned as the text of any code. A caller's usual error
// message then says why the network library is missing. The pointer stays valid, because the
// static object it belongs to lives to the end of the program.
const char* curl_easy_strerror(CURLcode code) {
    const CurlLibrary& library = LoadedCurl();
    return library.Loaded() ? library.easy_strerror(code) : library.Error().c_str();
}



void curl_free(void* p) {
    if (const CurlLibrary* c = Curl()) c->free(p);
}

// Null, as libcurl returns on failure, so callers that check for null see an error.
curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const CurlLibrary* c = Curl();
    return c ? c->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (const CurlLibrary* c = Curl()) c->slist_free_all(list);
}

CURLU* curl_url(void) {
    const CurlLibrary* c = Curl();
    return c ? c->url() : nullptr;
}


void curl_url_cleanup(CURLU* handle) {
    if (const CurlLibrary* c = Curl()) c->url_cleanup(handle);
}

// CURLUE_OUT_OF_MEMORY stands for a missing library in both URL calls, since the URL API has no
// code for it.
CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    const CurlLibrary* c = Curl();
    return c ? c->url_get(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    const CurlLibrary* c = Curl();
    return c ? c->url_set(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}


curl_version_info_data* curl_version_info(CURLversion stamp) {
    const CurlLibrary* c = Curl();
    return c ? c->version_info(stamp) : nullptr;
}

CURLM* curl_multi_init(void) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_init() : nullptr;
}

// Every multi call that returns a code answers CURLM_OUT_OF_MEMORY when the library could not be
// loaded.
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_add_handle(multi, easy) : CURLM_OUT_OF_MEMORY;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_remove_handle(multi, easy) : CURLM_OUT_OF_MEMORY;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_perform(multi, running) : CURLM_OUT_OF_MEMORY;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_poll(multi, extra, count, timeoutMs, ready) : CURLM_OUT_OF_MEMORY;
}

CURLMcode curl_multi_fdset(CURLM* multi, fd_set* read, fd_set* write, fd_set* except, int* maxFd) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_fdset(multi, read, write, except, maxFd) : CURLM_OUT_OF_MEMORY;
}

CURLMcode curl_multi_timeout(CURLM* multi, long* timeoutMs) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_timeout(multi, timeoutMs) : CURLM_OUT_OF_MEMORY;
}

// Null means no message is waiting, so a missing library looks like an idle multi handle.
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const CurlLibrary* c = Curl();
    return c ? c->multi_cleanup(multi) : CURLM_OUT_OF_MEMORY;
}

}  // extern "C"
