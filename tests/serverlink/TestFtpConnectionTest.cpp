// The settings window's FTP connection test against a real FTP server
// (pyftpdlib) on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LocalFtpServer.h"
#include "config/TlsSettings.h"
#include "serverlink/TestFtpConnection.h"

namespace fs = std::filesystem;

namespace {

const char kUser[] = "clock";
const char kPassword[] = "p@ss:w/rd #1";

// Every test of this file is plain FTP (FTPS: FtpTlsTest.cpp).
FtpTestResult TestFtpConnection(const std::string& host, int port, int timeoutSeconds, bool passive,
                                const std::string& username, const std::string& password, const std::string& path) {
    // Passes default TlsSettings, so each call here goes over plain FTP.
    return ::TestFtpConnection(host, port, timeoutSeconds, passive, username, password, path, TlsSettings{});
}

// Each test gets a LocalFtpServer whose home folder holds uno/due under TMPDIR. The server logs
// the commands it receives, so tests can check which CWDs were sent.
class FtpConnectionTest : public testing::Test {
protected:
    // Members are initialised in declaration order, so root_ and home_ are set before server_ uses
    // them.
    FtpConnectionTest()
        : root_(std::getenv("TMPDIR")), home_(root_ + "/ftp-home"), server_(MakeHome(home_), root_ + "/ftp.log", kUser, kPassword) {}

    // Creates the folders before the server starts, and returns its argument so it can be called
    // inside the initializer list.
    static const std::string& MakeHome(const std::string& home) {
        fs::create_directories(home + "/uno/due");
        return home;
    }

    FtpTestResult Test(const std::string& path, const std::string& password = kPassword,
                       const std::string& host = "127.0.0.1") {
        // Uses a 10-second timeout and passive mode. Only the path, password and host vary between
        // calls.
        return TestFtpConnection(host, server_.port(), 10, true, kUser, password, path);
    }

    // The CWD commands the server received, in order.
    std::vector<std::string> Cwds() const {
        std::vector<std::string> cwds;
        // rfind with position 0 only matches at the start, so this keeps lines that begin with
        // "CWD".
        for (const std::string& line : server_.Commands())
            if (line.rfind("CWD", 0) == 0) cwds.push_back(line);
        return cwds;
    }

    std::string root_;
    std::string home_;
    LocalFtpServer server_;
};

TEST_F(FtpConnectionTest, WalksThePathOnePieceAtATimeAndStopsAtTheFirstMissingFolder) {
    struct Case {
        std::string label;
        std::string path;
        int code;
        std::string message;
        std::vector<std::string> cwds;
    };
    // The path is split on "/" and each piece gets its own CWD. The first refusal gives -2 and a
    // message naming that piece, and nothing after it is sent. A path of one piece or none sends
    // no CWD and gives 0.
    const std::vector<Case> cases = {
        {"two existing folders", "uno/due", 0, "", {"CWD uno", "CWD due"}},
        {"second folder missing", "uno/manca", -2, "ERRORE: Cartella \"manca\" non trovata", {"CWD uno", "CWD manca"}},
        {"nothing after the first refusal", "manca/uno/due", -2, "ERRORE: Cartella \"manca\" non trovata", {"CWD manca"}},
        // Each piece is entered from the folder the previous one entered.
        {"a name that exists only one level up", "uno/uno", -2, "ERRORE: Cartella \"uno\" non trovata",
         {"CWD uno", "CWD uno"}},
        {"single name, not checked", "manca", 0, "", {}},
        {"empty path, not checked", "", 0, "", {}},
        // This server takes an empty CWD as its root folder.
        {"leading slash: an empty first piece", "/uno", 0, "", {"CWD ", "CWD uno"}},
        {"a line break cannot smuggle a command", "uno/x\r\nDELE y", -2, "ERRORE: Cartella \"x\r\nDELE y\" non trovata",
         {"CWD uno"}},
        // The byte goes out as it is; the server logs what it cannot decode as U+FFFD.
        {"Windows-1252 bytes in the name", "uno/caff\xE8", -2, "ERRORE: Cartella \"caff\xE8\" non trovata",
         {"CWD uno", "CWD caff\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the log so Cwds() shows only this case's commands.
        server_.ForgetCommands();
        const FtpTestResult result = Test(c.path);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(Cwds(), c.cwds);
        // Checked on every case, so no name could make the server receive a DELE.
        EXPECT_FALSE(server_.Received("DELE"));
    }
}

TEST_F(FtpConnectionTest, ConnectionOrLoginFailureIsMinusOne) {
    // A wrong password gives -1 with an empty message, and no CWD is reached.
    EXPECT_EQ(Test("uno/due", "wrong").code, -1);
    EXPECT_EQ(Test("uno/due", "wrong").message, "");
    EXPECT_TRUE(Cwds().empty());

    // A port bound on 127.0.0.1 where nobody listens refuses the connection.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    // A refused connection is reported like a login failure, as -1.
    EXPECT_EQ(TestFtpConnection("127.0.0.1", ntohs(addr.sin_port), 5, true, kUser, kPassword, "").code, -1);
    ::close(s);
}

TEST_F(FtpConnectionTest, HostWithSchemeAndActiveModeConnect) {
    const FtpTestResult result = TestFtpConnection("ftp://127.0.0.1/", server_.port(), 10, false, kUser, kPassword, "uno/due");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(Cwds(), (std::vector<std::string>{"CWD uno", "CWD due"}));
}

}  // namespace
