// HTTPS through the HTTP client: the certificate verified against the
// system's store plus CaFile, against a real HTTPS server on 127.0.0.1.
#include "Hermetic.h"
#include "LocalHttpServer.h"
#include "TestCertificates.h"

#include "config/TlsSettings.h"
#include "platform/SystemLog.h"
#include "serverlink/HttpClient.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each case starts an HTTPS server with one certificate and a client with one TlsSettings;
// FtpTls::Off in every case shows that the certificate is verified for HTTP whatever the FTP mode.
TEST(Https, TheCertificateIsVerifiedAgainstTheSystemsStorePlusCaFile) {
    const TestCertificates certs(std::string(std::getenv("TMPDIR")) + "/certs");
    struct Case {
        std::string label;
        std::string cert;
        TlsSettings tls;
        std::string error;  // empty: the body comes back
    };
    const std::string unknown = "HTTP request failed: SSL certificate problem: unable to get local issuer certificate";
    const std::vector<Case> cases = {
        {"CaFile's authority", certs.Server(), {FtpTls::Off, certs.Authority(), ""}, ""},
        {"the system's store, besides CaFile",
         certs.Stranger(),
         {FtpTls::Off, certs.Authority(), certs.SystemStore()},
         ""},
        {"CaFile's authority, besides the system's store",
         certs.Server(),
         {FtpTls::Off, certs.Authority(), certs.SystemStore()},
         ""},
        {"no CaFile: the test's authority is in no store", certs.Server(), {}, unknown},
        {"an unknown authority", certs.Stranger(), {FtpTls::Off, certs.Authority(), ""}, unknown},
        {"a name that does not match",
         certs.WrongName(),
         {FtpTls::Off, certs.Authority(), ""},
         "HTTP request failed: SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
        {"an expired certificate",
         certs.Expired(),
         {FtpTls::Off, certs.Authority(), ""},
         "HTTP request failed: SSL certificate problem: certificate has expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Counts the requests that reached the handler, to tell a refused verification from a
        // served one.
        int requests = 0;
        LocalHttpServer server(
            [&](httplib::Server& s) {
                s.Get("/time", [&](const httplib::Request&, httplib::Response& res) {
                    ++requests;
                    res.set_content("05/03/2024 08.07.42|ok", "text/plain");
                });
            },
            c.cert);
        const std::string logPath = std::string(std::getenv("TMPDIR")) + "/system.log";
        // Removed first so that each case reads only what its own client logged.
        std::filesystem::remove(logPath);
        FileSystemLog log(logPath);
        // The client writes its TLS failures to this log.
        CurlHttpClient http(c.tls, &log);
        ASSERT_EQ(server.Url("/time").rfind("https://", 0), 0u);
        try {
            EXPECT_EQ(http.HttpGetText(server.Url("/time")), "05/03/2024 08.07.42<br>ok");
            EXPECT_TRUE(c.error.empty()) << "answered";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        EXPECT_EQ(http.IsUrlReachable(server.Url("/time")), c.error.empty());
        // A verified server is asked twice, once by HttpGetText and once by IsUrlReachable; an
        // unverified one never.
        EXPECT_EQ(requests, c.error.empty() ? 2 : 0);  // nothing is asked of a server that did not verify
        // The system log has libcurl's reason and the server, once for the two requests.
        const std::string url = server.Url("/time");
        const std::string origin = url.substr(0, url.find('/', 8));
        const std::string logged = std::filesystem::exists(logPath) ? ReadFileBytes(logPath) : "";
        EXPECT_EQ(logged, c.error.empty() ? "" : "TLS with " + origin + ": " + c.error.substr(21) + "\n");
    }
}

}  // namespace
