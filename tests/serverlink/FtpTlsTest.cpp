// FTP over TLS: the sending and the connection test against pyftpdlib's TLS
// handler on 127.0.0.1, with certificates the test makes for itself.
#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "TestCertificates.h"
#include "WindowFakes.h"

#include "config/GlobalVar.h"
#include "config/TlsSettings.h"
#include "platform/SystemLog.h"
#include "punchfiles/SendTrsnByFtp.h"
#include "serverlink/CurlTls.h"
#include "serverlink/TestFtpConnection.h"
#include "terminal/StartWithoutWindow.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUser[] = "clock";
const char kPassword[] = "secret";
// SendTrsnByFtp names the uploaded file from the clock's moment and the fixture's Seriale "T01"; a
// successful sending is checked by reading the server's "in" folder under exactly this name.
const char kName[] = "20240305-080742-T01.txt";  // FixedClock's moment
// Written afresh to PathTrsn by each Serve and expected back byte for byte on the server, CRLF
// included, so the upload must not change line endings.
const char kPunches[] = "20240305,080742,1,000,42,00,0,1,T01,00-1A-2B-3C-4D-5E\r\n";

const char kUnknownAuthority[] = "SSL certificate problem: unable to get local issuer certificate";
const char kWrongName[] = "SSL: no alternative certificate subject name matches target host name '127.0.0.1'";
const char kExpired[] = "SSL certificate problem: certificate has expired";
const char kTlsRefused[] = "Requested SSL level failed";

// Each test sets its cases on the shared GlobalVar g and calls Serve once per case, so every case
// gets a new server, home, log and transactions file.
class Ftps : public testing::Test {
protected:
    // certs_ is built from root_, so root_ must stay declared before certs_; members are
    // initialised in declaration order, not in the order of this list.
    Ftps() : root_(std::getenv("TMPDIR")), certs_(root_ + "/certs") {
        g.Host = "127.0.0.1";
        g.Username = kUser;
        g.Password = kPassword;
        // Ten seconds bounds each case that hangs instead of failing.
        g.Timeout = 10;
        g.Dir = "in";
        g.Seriale = "T01";
    }

    // A fresh server with its own home ("in", "uno/due") and logs: FTPS with
    // `certFile`, plain FTP when it is empty.
    LocalFtpServer& Serve(const std::string& certFile) {
        // The counter makes every home, log and data folder distinct, so one case's uploads,
        // recording or backups never show in the next; the second server of a test gets
        // "ftp-home2", "ftp2.log" and "data2".
        const std::string n = std::to_string(++servers_);
        home_ = MakeFolder(root_ + "/ftp-home" + n);
        MakeFolder(home_ + "/in");
        MakeFolder(home_ + "/uno/due");
        log_ = root_ + "/ftp" + n + ".log";
        std::vector<std::string> options;
        // Without a certificate file the server gets no TLS options and speaks plain FTP, which
        // the "server without TLS" cases use.
        if (!certFile.empty()) options = {"--certfile", certFile};
        // Assigning the new server destroys the previous case's server.
        server_ = std::make_unique<LocalFtpServer>(home_, log_, kUser, kPassword, options);
        g.Port = server_->port();
        g.DirTrsn = MakeFolder(root_ + "/data" + n);
        g.PathTrsn = g.DirTrsn + "/transactions.txt";
        // A successful sending removes this file, so it has to be written again for every server.
        WriteFileBytes(g.PathTrsn, kPunches);
        return *server_;
    }

    static TlsSettings Required(const std::string& caFile, const std::string& systemStore = {}) {
        // Every case asks for TLS as required; an empty systemStore leaves CaFile as the only
        // extra authority.
        return {FtpTls::Required, caFile, systemStore};
    }

    // The commands as they reached the control connection: "clear " or "tls " each.
    std::vector<std::string> Recording() const {
        std::vector<std::string> lines;
        // No recording file gives no lines, which ExpectEverythingAfterAuthEncrypted then rejects
        // as a failure.
        std::istringstream in(fs::exists(log_ + ".tls") ? ReadFileBytes(log_ + ".tls") : "");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // "AUTH TLS" first, in clear text as it must be, and everything after it encrypted.
    void ExpectEverythingAfterAuthEncrypted() const {
        const std::vector<std::string> lines = Recording();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "clear AUTH TLS");
        // rfind with position 0 matches only at the start, so each later command must begin with
        // "tls ".
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("tls ", 0), 0u) << lines[i];
        // The password must have reached the server inside TLS; the recording shows it masked.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "tls PASS ****"), lines.end());
    }

    std::string root_;
    TestCertificates certs_;
    GlobalVar g;
    FixedClock clock_;
    std::string home_;
    std::string log_;
    std::unique_ptr<LocalFtpServer> server_;
    // Counts servers started by this test; Serve numbers their folders from it.
    int servers_ = 0;
};

TEST_F(Ftps, SendsOverTlsWhenTheCertificateVerifies) {
    struct Case {
        std::string label;
        std::string cert;
        TlsSettings tls;
        bool passive;
    };
    // Stranger's certificate verifies only through the system store, so the last two cases pass
    // only if that store is used besides, or instead of, CaFile.
    const std::vector<Case> cases = {
        {"CaFile's authority, active", certs_.Server(), Required(certs_.Authority()), false},
        {"CaFile's authority, passive", certs_.Server(), Required(certs_.Authority()), true},
        {"CaFile's authority, besides the system's store", certs_.Server(),
         Required(certs_.Authority(), certs_.SystemStore()), false},
        {"the system's store, besides CaFile", certs_.Stranger(), Required(certs_.Authority(), certs_.SystemStore()),
         true},
        {"the system's store alone", certs_.Stranger(), Required("", certs_.SystemStore()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const LocalFtpServer& server = Serve(c.cert);
        g.PassiveMode = c.passive;

        // Each case must send: the server's certificate verifies against the authorities the case
        // gives.
        EXPECT_TRUE(SendTrsnByFtp(g, clock_, c.tls));

        EXPECT_EQ(ReadFileBytes(home_ + "/in/" + kName), kPunches);
        // The local transactions file is gone once the sending succeeded.
        EXPECT_FALSE(fs::exists(g.PathTrsn));
        ExpectEverythingAfterAuthEncrypted();
        // The server refuses an unprotected data connection: the file came over TLS.
        EXPECT_TRUE(server.ReceivedLine("PROT P"));
        // A libcurl that would send an active data connection in clear text gets a passive one.
        const bool active = !c.passive && CanProtectActiveFtpData();
        // With PassiveMode=0 and a libcurl that cannot protect an active data connection, active
        // is false and a passive command must appear; with PassiveMode=1 it is false in any case.
        EXPECT_EQ(server.Received("PASV") || server.Received("EPSV"), !active);
        EXPECT_EQ(server.Received("PORT") || server.Received("EPRT"), active);
    }
}

// PassiveMode=0 with a libcurl that would send an active data connection of
// an FTPS session in clear text: the system log says the sending went
// passive, once per start however many sendings follow.
TEST_F(Ftps, ActiveModeMadePassiveIsLoggedOncePerStart) {
    const std::string logPath = root_ + "/system.log";
    FileSystemLog log(logPath);
    // Two sendings in one process with different serials; the message expected below appears once,
    // not once per sending.
    for (const std::string serial : {"T01", "T02"}) {
        Serve(certs_.Server());
        g.PassiveMode = false;
        g.Seriale = serial;
        EXPECT_TRUE(SendAndLogFailure([&] { return SendTrsnByFtp(g, clock_, Required(certs_.Authority())); },
                                      g.PathTrsn, log, "scheduled FTP sending"));
    }
    // A log that was never written counts as empty, which is the expectation when libcurl can
    // protect active data.
    const std::string logged = fs::exists(logPath) ? ReadFileBytes(logPath) : "";
    if (CanProtectActiveFtpData()) {
        EXPECT_EQ(logged, "");
    } else {
        // The text names the running libcurl's version, taken from curl_version_info so the
        // expectation matches whatever libcurl the test links.
        EXPECT_EQ(logged, "scheduled FTP sending: PassiveMode=0 sent over TLS as a passive data connection: libcurl " +
                              std::string(curl_version_info(CURLVERSION_NOW)->version) +
                              " (7.87 up to 8.0) would send an active one in clear text\n");
    }
}

// The error (which the system log gets) is libcurl's reason and the server's address.
TEST_F(Ftps, WhatDoesNotVerifyFailsWithLibcurlsTextAndNeverFallsBack) {
    struct Case {
        std::string label;
        std::string cert;  // empty: a server without TLS
        TlsSettings tls;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"an unknown authority", certs_.Stranger(), Required(certs_.Authority()), kUnknownAuthority},
        {"no CaFile: the test's authority is in no store", certs_.Server(), Required(""), kUnknownAuthority},
        {"a name that does not match", certs_.WrongName(), Required(certs_.Authority()), kWrongName},
        {"an expired certificate", certs_.Expired(), Required(certs_.Authority()), kExpired},
        {"a server without TLS", "", Required(certs_.Authority()), kTlsRefused},
    };
    for (const Case& c : cases) {
        // Each failure is tried with both data modes, since the verdict must come before any data
        // connection.
        for (const bool passive : {false, true}) {
            SCOPED_TRACE(c.label + (passive ? ", passive" : ", active"));
            const LocalFtpServer& server = Serve(c.cert);
            g.PassiveMode = passive;
            try {
                SendTrsnByFtp(g, clock_, c.tls);
                // Reaching this line means the sending returned instead of throwing, which every
                // case here counts as a failure.
                ADD_FAILURE() << "sent";
            } catch (const FtpError& error) {
                EXPECT_EQ(error.what(), c.error + " (127.0.0.1:" + std::to_string(server.port()) + ")");
            }
            EXPECT_TRUE(server.ReceivedLine("AUTH TLS"));
            // USER and PASS never reach a server whose TLS did not verify: the credentials are not
            // sent in clear text as a fallback.
            EXPECT_FALSE(server.Received("USER"));
            EXPECT_FALSE(server.Received("PASS"));
            // On failure the punches stay in place and nothing is moved to a backup folder.
            EXPECT_EQ(ReadFileBytes(g.PathTrsn), kPunches);
            EXPECT_FALSE(fs::exists(g.DirTrsn + "/backup"));
        }
    }
}

TEST_F(Ftps, ConnectionTestFollowsTheSameChoice) {
    struct Case {
        std::string label;
        std::string cert;
        TlsSettings tls;
        bool passive;
        int code;
        std::string reason;  // libcurl's, for the window to show
    };
    const std::vector<Case> cases = {
        {"verified, passive", certs_.Server(), Required(certs_.Authority()), true, 0, ""},
        {"verified, active", certs_.Server(), Required(certs_.Authority()), false, 0, ""},
        {"an unknown authority", certs_.Stranger(), Required(certs_.Authority()), true, -1, kUnknownAuthority},
        {"a name that does not match", certs_.WrongName(), Required(certs_.Authority()), true, -1, kWrongName},
        {"an expired certificate", certs_.Expired(), Required(certs_.Authority()), true, -1, kExpired},
        {"a server without TLS", "", Required(certs_.Authority()), true, -1, "Requested SSL level failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const LocalFtpServer& server = Serve(c.cert);
        // The folder "uno/due" makes the test change directory one component at a time, checked
        // below with one CWD per part.
        const FtpTestResult result =
            TestFtpConnection("127.0.0.1", server.port(), 10, c.passive, kUser, kPassword, "uno/due", c.tls);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, "");
        // A prefix check, since libcurl may add more after its reason; with an empty expected
        // reason it always passes, so the next line is needed.
        EXPECT_EQ(result.reason.rfind(c.reason, 0), 0u) << result.reason;
        // Success must carry no reason at all, and failure must carry one.
        EXPECT_EQ(result.reason.empty(), c.reason.empty()) << result.reason;
        if (c.code == 0) {
            ExpectEverythingAfterAuthEncrypted();
            // Each folder of "uno/due" is entered with its own CWD.
            EXPECT_TRUE(server.ReceivedLine("CWD uno"));
            EXPECT_TRUE(server.ReceivedLine("CWD due"));
        } else {
            EXPECT_TRUE(server.ReceivedLine("AUTH TLS"));
            // A failed verification stops the connection test before the password.
            EXPECT_FALSE(server.Received("PASS"));
        }
    }
}

}  // namespace
