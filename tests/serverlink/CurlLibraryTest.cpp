// libcurl is opened by the first request, not at the program's start; a
// library that cannot be opened is an error that names it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "LocalHttpServer.h"
#include "serverlink/CurlLibrary.h"
#include "serverlink/HttpClient.h"

namespace {

bool CurlMapped() {
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Each test runs in a process of its own under CTest; this one must, since
// it looks at what the process has mapped.
TEST(CurlLibrary, IsMappedByTheFirstRequestOnly) {
    ASSERT_FALSE(CurlMapped());
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("esito=true", "text/plain"); });
    });
    CurlHttpClient http;
    EXPECT_EQ(http.HttpGetText(server.Url("/ok")), "esito=true");
    EXPECT_TRUE(CurlMapped());
}

TEST(CurlLibrary, MissingLibraryIsAnErrorNamingIt) {
    const CurlLibrary missing("libquorvel-no-such-curl.so.4");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_NE(missing.Error().find("libquorvel-no-such-curl.so.4 cannot be loaded"), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.easy_init, nullptr);

    const CurlLibrary present("libcurl.so.4");
    EXPECT_TRUE(present.Loaded()) << present.Error();
    EXPECT_TRUE(present.Error().empty());
}

}  // namespace
