// SendTrsnByFtp against a real FTP server (pyftpdlib) on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Hermetic.h"
#include "LocalFtpServer.h"
#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "config/TlsSettings.h"
#include "punchfiles/SendTrsnByFtp.h"
#include "punchfiles/TransactionsFile.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const char kUser[] = "clock";
const char kPassword[] = "p@ss:w/rd #1";  // characters that would break a URL
const char kFirstName[] = "20140305-080709-000123.txt";

// Every sending of this file is plain FTP (FTPS: FtpTlsTest.cpp).
bool SendTrsnByFtp(const GlobalVar& g, const Clock& clock) { return ::SendTrsnByFtp(g, clock, TlsSettings{}); }

// The PC clock, starting at 05/03/2014 08.07.09 and a second later at each reading.
class SteppingClock final : public Clock {
public:
    TDateTime Now() const override {
        const TDateTime now = next_;
        next_ = IncSecond(next_, 1);
        return now;
    }

private:
    mutable TDateTime next_ = EncodeDateTime({2014, 3, 5, 8, 7, 9, 0});
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

// Regular files under `folder`, as paths relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The same but the lock files, which a sending leaves behind.
std::vector<std::string> FilesButLocks(const std::string& folder) {
    std::vector<std::string> files = FilesUnder(folder);
    std::erase_if(files, [](const std::string& name) { return name.ends_with(".lock"); });
    return files;
}

std::string Punches() {
    return "20140305,080709,1,000,42,00,0,1,000123,00-1A-2B-3C-4D-5E\r\n"
           "20140305,171500,0,000,42,00,0,1,000123,00-1A-2B-3C-4D-5E\r\n"
           "caf\xE8 \x1A\x00 binary\r\n"s;
}

// A file of punches of at least `size` bytes.
std::string ManyPunches(std::size_t size) {
    std::string data;
    for (int i = 0; data.size() < size; ++i) data += "20140305,080709,1,000," + std::to_string(i) + ",00,0,1,000123,MAC\r\n";
    return data;
}

class FtpDelivery : public testing::Test {
protected:
    FtpDelivery()
        : root_(std::getenv("TMPDIR")),
          home_(MakeFolder(root_ + "/ftp-home")),
          server_(home_, root_ + "/ftp-commands.log", kUser, kPassword) {
        fs::create_directories(home_ + "/in");
        g.Host = "127.0.0.1";
        g.Port = server_.port();
        g.Username = kUser;
        g.Password = kPassword;
        g.Timeout = 30;
        g.PassiveMode = false;
        g.Dir = "in";
        g.Seriale = "000123";
        g.DirTrsn = MakeFolder(root_ + "/data");
        g.PathTrsn = g.DirTrsn + "/transactions.txt";
    }

    std::string Backup(const std::string& name) const { return g.DirTrsn + "/backup/" + name; }

    // The lines not yet delivered: the sending file's, then the transactions file's.
    std::string LeftLocally() const {
        std::string bytes;
        for (const std::string& path : {SendingFilePath(g.PathTrsn), g.PathTrsn})
            if (fs::exists(path)) bytes += ReadFileBytes(path);
        return bytes;
    }

    std::string root_;
    std::string home_;
    LocalFtpServer server_;
    GlobalVar g;
    SteppingClock clock_;
};

TEST_F(FtpDelivery, SendsTheFileUnderDateTimeSerialAndDeletesIt) {
    struct Case {
        std::string label;
        std::string host;
        std::string dir;
        bool passive;
        std::string seriale;
    };
    const std::vector<Case> cases = {
        {"active when PassiveMode is off", "127.0.0.1", "in", false, "000123"},
        {"passive when set", "127.0.0.1", "in", true, "000123"},
        {"host with ftp:// and a final /", "ftp://127.0.0.1/", "in", false, "000123"},
        {"empty Dir: the login folder, no CWD", "127.0.0.1", "", false, "000123"},
        {"two levels and characters a URL must encode", "127.0.0.1", "in box/sub #1", false, "T 1%#?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server_.ForgetCommands();
        fs::remove_all(g.DirTrsn + "/backup");
        fs::remove_all(home_);
        fs::create_directories(home_ + "/" + c.dir);
        g.Host = c.host;
        g.Dir = c.dir;
        g.PassiveMode = c.passive;
        g.Seriale = c.seriale;
        clock_ = SteppingClock();
        const std::string name = "20140305-080709-" + c.seriale + ".txt";
        const std::string remote = c.dir.empty() ? name : c.dir + "/" + name;
        // A remote file of the same name is replaced, not appended to.
        WriteFileBytes(home_ + "/" + remote, "an older, longer file of the same name" + Punches());
        WriteFileBytes(g.PathTrsn, Punches());

        EXPECT_TRUE(SendTrsnByFtp(g, clock_));

        EXPECT_EQ(FilesUnder(home_), std::vector<std::string>{remote});
        EXPECT_EQ(ReadFileBytes(home_ + "/" + remote), Punches());
        EXPECT_EQ(ReadFileBytes(Backup(name)), Punches());
        EXPECT_EQ(LeftLocally(), "");
        EXPECT_TRUE(server_.ReceivedLine("TYPE I"));
        EXPECT_TRUE(server_.ReceivedLine("STOR " + name));
        EXPECT_FALSE(server_.Received("APPE"));
        EXPECT_FALSE(server_.Received("AUTH"));  // FtpTls off: plain FTP
        EXPECT_EQ(server_.Received("CWD"), !c.dir.empty());
        if (!c.dir.empty()) {
            EXPECT_TRUE(server_.ReceivedLine("CWD " + c.dir));
        }
        const bool active = server_.Received("PORT") || server_.Received("EPRT");
        const bool passive = server_.Received("PASV") || server_.Received("EPSV");
        EXPECT_EQ(active, !c.passive);
        EXPECT_EQ(passive, c.passive);
    }
}

// A passive reply that names another host is not followed: the data goes
// to the server the terminal logged in to, never where the reply points.
TEST_F(FtpDelivery, PassiveRepliesNamingAnotherHostAreNotFollowed) {
    LocalFtpServer hostile(home_, root_ + "/hostile.log", kUser, kPassword, {"--passive-elsewhere", "192.0.2.1"});
    g.Port = hostile.port();
    g.PassiveMode = true;
    g.Timeout = 5;
    WriteFileBytes(g.PathTrsn, Punches());
    EXPECT_TRUE(SendTrsnByFtp(g, clock_));
    EXPECT_TRUE(hostile.Received("PASV"));
    EXPECT_EQ(ReadFileBytes(home_ + "/in/20140305-080709-000123.txt"), Punches());
}

TEST_F(FtpDelivery, NoBackupCopyMeansFalseAndNothingSent) {
    struct Case {
        std::string label;
        std::function<void(GlobalVar&)> arrange;
    };
    const std::vector<Case> cases = {
        {"no transactions file", [](GlobalVar& v) { fs::remove(v.PathTrsn); }},
        {"DirTrsn missing", [](GlobalVar& v) { v.DirTrsn += "/missing"; }},
        // The clock's next second is tried too (two sendings in one second).
        {"backups of the same name and of the next second's present",
         [](GlobalVar& v) {
             fs::create_directories(v.DirTrsn + "/backup");
             WriteFileBytes(v.DirTrsn + "/backup/" + kFirstName, "older backup");
             WriteFileBytes(v.DirTrsn + "/backup/20140305-080710-000123.txt", "older backup");
         }},
        // With that folder present a serial holding a path would lead the
        // copy to DirTrsn/escaped.txt and the upload to the login folder.
        {"Seriale holding a path",
         [this](GlobalVar& v) {
             fs::create_directories(v.DirTrsn + "/backup/20140305-080709-x");
             fs::create_directories(home_ + "/in/20140305-080709-x");
             v.Seriale = "x/../../escaped";
         }},
    };
    auto localFiles = [](const std::string& folder) { return FilesButLocks(folder); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string data = MakeFolder(root_ + "/data-" + std::to_string(&c - cases.data()));
        g.DirTrsn = data;
        g.PathTrsn = data + "/transactions.txt";
        g.Seriale = "000123";
        WriteFileBytes(g.PathTrsn, Punches());
        c.arrange(g);
        const std::vector<std::string> before = localFiles(data);
        clock_ = SteppingClock();

        EXPECT_FALSE(SendTrsnByFtp(g, clock_));

        EXPECT_EQ(FilesUnder(home_), std::vector<std::string>{});
        EXPECT_FALSE(server_.Received("STOR"));
        EXPECT_EQ(localFiles(data), before);
        if (fs::exists(g.PathTrsn)) {
            EXPECT_EQ(ReadFileBytes(g.PathTrsn), Punches());
        }
    }
    EXPECT_EQ(ReadFileBytes(root_ + "/data-2/backup/"s + kFirstName), "older backup");
    EXPECT_FALSE(fs::exists(root_ + "/data-1/missing"));
}

TEST_F(FtpDelivery, ClientErrorsThrowAndLeaveTheFileAsItWas) {
    struct Case {
        std::string label;
        std::function<void(GlobalVar&)> arrange;
        std::string text;  // part of the error's text
    };
    const std::vector<Case> cases = {
        {"wrong password", [](GlobalVar& v) { v.Password = "wrong"; }, "Authentication failed."},
        {"Dir missing on the server", [](GlobalVar& v) { v.Dir = "nowhere"; }, "No such file or directory"},
        {"connection refused", [](GlobalVar& v) { v.Port = ClosedPort(); }, "onnect"},
        {"host holding user@", [](GlobalVar& v) { v.Host = "evil@127.0.0.1"; }, "Invalid FTP host"},
        {"Dir holding a line break", [](GlobalVar& v) { v.Dir = "in\r\nMKD injected"; }, "control characters"},
    };
    WriteFileBytes(g.PathTrsn, Punches());
    const GlobalVar good = g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g = good;
        c.arrange(g);
        try {
            SendTrsnByFtp(g, clock_);
            ADD_FAILURE() << "no error";
        } catch (const FtpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find(kPassword), std::string::npos) << e.what();
        }
        EXPECT_EQ(FilesButLocks(g.DirTrsn), std::vector<std::string>{"transactions.txt"});
        EXPECT_EQ(ReadFileBytes(g.PathTrsn), Punches());
        EXPECT_EQ(FilesUnder(home_), std::vector<std::string>{});
        EXPECT_FALSE(server_.Received("MKD"));
    }
}

TEST_F(FtpDelivery, CutDataConnectionKeepsBackupAndFileForTheNextSending) {
    const std::string big = ManyPunches(1024 * 1024);
    WriteFileBytes(g.PathTrsn, big);
    fs::create_directories(home_ + "/cut");  // the server cuts uploads into this folder
    g.Dir = "cut";

    EXPECT_THROW(SendTrsnByFtp(g, clock_), FtpError);
    EXPECT_EQ(LeftLocally(), big);
    EXPECT_EQ(ReadFileBytes(Backup(kFirstName)), big);

    // Punches after the failure go out with the next sending, after the others.
    ASSERT_TRUE(AppendTrsn(g.PathTrsn, "later"));
    g.Dir = "in";
    EXPECT_TRUE(SendTrsnByFtp(g, clock_));
    EXPECT_EQ(ReadFileBytes(home_ + "/in/20140305-080710-000123.txt"), big + "later\r\n");
    EXPECT_EQ(LeftLocally(), "");
}

// A line so slow that sending the file takes twice Timeout (1.2 MB at
// 128 kbit/s against the default 30 s takes 2.5 times): the sending moves
// data all the time and must succeed, with one whole copy on the server.
// (Timeout 1 is not used: libcurl may take a second to start a passive data
// connection.)
TEST_F(FtpDelivery, SlowLineDeliversTheWholeFileOnce) {
    constexpr int kTimeout = 2;
    constexpr int kBytesPerSecond = 128 * 1024;
    const std::string big = ManyPunches(2 * kTimeout * kBytesPerSecond);
    LocalFtpServer slow(home_, root_ + "/ftp-slow.log", kUser, kPassword,
                        {"--read-limit", std::to_string(kBytesPerSecond)});
    g.Port = slow.port();
    g.Timeout = kTimeout;
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        fs::remove_all(home_ + "/in");
        fs::create_directories(home_ + "/in");
        fs::remove_all(g.DirTrsn + "/backup");
        WriteFileBytes(g.PathTrsn, big);
        g.PassiveMode = passive;
        clock_ = SteppingClock();

        EXPECT_TRUE(SendTrsnByFtp(g, clock_));

        EXPECT_EQ(FilesUnder(home_), std::vector<std::string>{"in/"s + kFirstName});
        EXPECT_EQ(ReadFileBytes(home_ + "/in/" + kFirstName), big);
        EXPECT_FALSE(fs::exists(g.PathTrsn));
    }
}

// A server that reads unevenly (pyftpdlib's own throttle: a second's worth
// at once, then a pause of up to two seconds) takes the file in steps with
// quiet spells longer than Timeout between them (its kernel opens the
// receive window only once a whole segment's room is free): it keeps
// reading, so it gets the whole file, once.
TEST_F(FtpDelivery, UnevenServerGetsTheWholeFile) {
    // Timeout 5, where the sending used to break off: with 2 or 3, a loaded
    // machine (the sanitizer build beside busy processes) stretched the
    // server's pauses past it. The file takes this server about 13 s, more
    // than the lingering close and the wait for the final reply (Timeout
    // each) together: a sending that closed without first waiting for the
    // server to take what it had handed over would fail here.
    constexpr int kTimeout = 5;
    constexpr int kBytesPerSecond = 32 * 1024;
    const std::string file = ManyPunches(20 * kBytesPerSecond);
    LocalFtpServer uneven(home_, root_ + "/ftp-uneven.log", kUser, kPassword,
                          {"--bursts", std::to_string(kBytesPerSecond)});
    g.Port = uneven.port();
    g.Timeout = kTimeout;
    WriteFileBytes(g.PathTrsn, file);

    EXPECT_TRUE(SendTrsnByFtp(g, clock_));

    EXPECT_EQ(FilesUnder(home_), std::vector<std::string>{"in/"s + kFirstName});
    EXPECT_EQ(ReadFileBytes(home_ + "/in/" + kFirstName), file);
    EXPECT_EQ(LeftLocally(), "");
}

// Two sendings within one second (two starts of the program at once, the
// second waiting for the first): the second gets the next second's name, so
// neither the backup nor the file on the server is refused or replaced.
TEST_F(FtpDelivery, SecondSendingInTheSameSecondGetsTheNextSecondsName) {
    // Reads 08.07.09 twice (one reading per sending), then a second later at each reading.
    class SameSecondTwice final : public Clock {
    public:
        TDateTime Now() const override { return readings_++ < 2 ? first_ : IncSecond(first_, readings_ - 2); }

    private:
        TDateTime first_ = EncodeDateTime({2014, 3, 5, 8, 7, 9, 0});
        mutable int readings_ = 0;
    } clock;
    WriteFileBytes(g.PathTrsn, Punches());
    ASSERT_TRUE(::SendTrsnByFtp(g, clock, TlsSettings{}));
    WriteFileBytes(g.PathTrsn, "later\r\n");

    EXPECT_TRUE(::SendTrsnByFtp(g, clock, TlsSettings{}));

    const std::string second = "20140305-080710-000123.txt";
    EXPECT_EQ(FilesUnder(home_), (std::vector<std::string>{"in/"s + kFirstName, "in/" + second}));
    EXPECT_EQ(ReadFileBytes(home_ + "/in/" + kFirstName), Punches());
    EXPECT_EQ(ReadFileBytes(home_ + "/in/" + second), "later\r\n");
    EXPECT_EQ(ReadFileBytes(Backup(second)), "later\r\n");
    EXPECT_EQ(LeftLocally(), "");
}

// A server that stops reading in the middle of the file: the sending ends
// as a failure (the test would hang otherwise) and keeps the file to send.
TEST_F(FtpDelivery, ServerThatStopsReadingFailsAndKeepsTheFile) {
    const std::string big = ManyPunches(1024 * 1024);
    WriteFileBytes(g.PathTrsn, big);
    fs::create_directories(home_ + "/stall");  // the server stops reading uploads into this folder
    g.Dir = "stall";
    g.Timeout = 1;

    EXPECT_THROW(SendTrsnByFtp(g, clock_), FtpError);
    EXPECT_EQ(LeftLocally(), big);
    EXPECT_EQ(ReadFileBytes(Backup(kFirstName)), big);
}

TEST_F(FtpDelivery, SecondSendingRightAfterFindsNoFile) {
    WriteFileBytes(g.PathTrsn, Punches());
    ASSERT_TRUE(SendTrsnByFtp(g, clock_));
    EXPECT_FALSE(SendTrsnByFtp(g, clock_));
    EXPECT_EQ(FilesUnder(home_), std::vector<std::string>{"in/"s + kFirstName});
    EXPECT_EQ(FilesUnder(g.DirTrsn + "/backup"), std::vector<std::string>{kFirstName});
}

// Another process appends punches while this one sends: every punch ends up
// exactly once, on the server or still in the local file.
TEST_F(FtpDelivery, PunchesAppendedDuringSendingsAreNeitherLostNorDoubled) {
    constexpr int kLines = 2000;
    int go[2];
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        for (int i = 0; i < kLines; ++i) {
            if (i == kLines / 2) {  // the second half only after a sending has succeeded
                char c = 0;
                while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
                }
            }
            if (!AppendTrsn(g.PathTrsn, "punch " + std::to_string(i))) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(go[0]);
    // Whatever happens here, the child is released and reaped.
    struct Reaper {
        pid_t pid;
        int fd;
        int status = -1;
        void Reap() {
            if (fd >= 0) ::close(fd);
            fd = -1;
            if (pid > 0) ::waitpid(pid, &status, 0);
            pid = -1;
        }
        ~Reaper() { Reap(); }
    } reaper{child, go[1]};

    int sent = 0;
    while (::waitpid(child, &reaper.status, WNOHANG) == 0) {
        if (!SendTrsnByFtp(g, clock_)) continue;
        if (++sent == 1) {
            ASSERT_EQ(::write(reaper.fd, "g", 1), 1);
        }
    }
    reaper.pid = -1;  // reaped by the loop
    reaper.Reap();
    ASSERT_TRUE(WIFEXITED(reaper.status) && WEXITSTATUS(reaper.status) == 0);
    if (SendTrsnByFtp(g, clock_)) ++sent;

    std::vector<int> seen(kLines, 0);
    auto count = [&](const std::string& bytes, const std::string& where) {
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = bytes.substr(start, end - start);
            ASSERT_EQ(line.rfind("punch ", 0), 0u) << where << ": " << line;
            ++seen.at(std::stoi(line.substr(6)));
        }
        EXPECT_EQ(start, bytes.size()) << where << " ends inside a line";
    };
    const std::vector<std::string> files = FilesUnder(home_ + "/in");
    for (const std::string& f : files) {
        count(ReadFileBytes(home_ + "/in/" + f), f);
        EXPECT_EQ(ReadFileBytes(Backup(f)), ReadFileBytes(home_ + "/in/" + f)) << f;
    }
    count(LeftLocally(), "local files");
    EXPECT_EQ(static_cast<int>(files.size()), sent);
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[i], 1) << "punch " << i;
}

}  // namespace
