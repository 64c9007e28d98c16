#include "punchfiles/SendTrsnByFtp.h"

#include "common/DateTime.h"
#include "common/TextHelpers.h"
#include "config/GlobalVar.h"
#include "punchfiles/TransactionsFile.h"
#include "serverlink/CurlGlobal.h"
#include "serverlink/CurlTls.h"
#include "serverlink/CurlTransfers.h"
#include "serverlink/FtpAddress.h"
#include "serverlink/LowSpeedRule.h"
#include "serverlink/OnlineMessage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <linux/sockios.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Below one byte a second, as libcurl counts it, for Timeout: a stalled transfer.
constexpr long kLowSpeedLimit = 1;

void EnsureCurlInitialised() {
    if (const CURLcode init = CurlGlobalInit(); init != CURLE_OK)
        throw FtpError(std::string("FTP client unavailable: ") + curl_easy_strerror(init));
}

// "/" + each level of dir percent-encoded + "/" + the encoded file name. With
// the single-CWD method libcurl changes to everything before the last "/" in
// one "CWD dir" (none for an empty dir) and stores under what follows it.
std::string UrlPath(const std::string& dir, const std::string& fileName) {
    std::string path = "/";
    if (!dir.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = dir.find('/', start);
            path += PercentEncode(dir.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            path += '/';
            start = slash + 1;
        }
        path += '/';
    }
    return path + PercentEncode(fileName);
}

// The serial identifier becomes part of a file name here and on the server:
// a path separator or a control character would put the file elsewhere or
// into the FTP command line, so such a name cannot be a backup name.
bool IsPlainName(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos && !HasControlChar(name);
}

// Keeps the server's last complete reply line ("530 Login incorrect.").
std::size_t OnReply(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t len = size * count;
    std::string line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const bool isReply = line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                         std::isdigit(static_cast<unsigned char>(line[1])) &&
                         std::isdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ';
    if (isReply) *static_cast<std::string*>(user) = line;
    return len;
}

// libcurl's callbacks, forwarded to the FtpSession in `user`.
std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user);
int OnSocket(void* user, curl_socket_t fd, curlsocktype purpose);

class FtpSession {
public:
    FtpSession(const GlobalVar& g, const TlsSettings& tls, const StepHook& step)
        : step_(step),
          curl_(curl_easy_init(), &curl_easy_cleanup),
          host_(FtpHostName(g.Host)),
          port_(FtpPort(g.Port)) {
        if (!curl_) throw FtpError("FTP client unavailable: out of memory");
        const long timeout = FtpTimeout(g.Timeout);
        CURL* h = curl_.get();
        // Timeout bounds the connection, the login, each reply, the server's
        // connecting back and a stalled transfer, never a transfer in progress.
        SetFtpLogin(h, g.Username, g.Password, g.PassiveMode, timeout);
        SetFtpTls(h, tls, g.PassiveMode);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnReply);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &lastReply_);
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);  // a ".." in Dir goes to the server as stored
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(h, CURLOPT_APPEND, 0L);
        curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &OnSocket);
        curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
        linger_ = static_cast<int>(timeout);
    }

    // libcurl's wait for the final reply starts when it closes the data
    // connection, right after the file's last bytes entered the socket. So
    // that a slow line, which still moves data, never exhausts that wait:
    // before libcurl gets the last chunk of the file, the sending waits
    // until the server has acknowledged everything handed over so far (but
    // a last segment or two already sent), for as long as that keeps
    // moving; and once the whole file is handed over,
    // a close that waits (at most Timeout) until the server acknowledged the
    // last chunk too. The send buffer stays the system's own, large one, so
    // the data moves in few system calls. A stall is bounded by the
    // low-speed limit, the drain, and after the whole file by the linger
    // and the reply wait.
    int OnDataSocket(curl_socket_t fd, curlsocktype purpose) {
        if (purpose == CURLSOCKTYPE_ACCEPT || upload_) dataSocket_ = fd;
        else if (controlSocket_ == CURL_SOCKET_BAD) controlSocket_ = fd;
        return CURL_SOCKOPT_OK;
    }

    // Waits while the data connection holds bytes the server has not yet
    // acknowledged; false when it took them slower than libcurl's low-speed
    // rule allows (LowSpeedRule: the server stopped reading). A receiving
    // kernel opens its window in steps seconds apart behind a server that
    // reads unevenly, so a quiet spell alone is no stall. A reply meanwhile
    // (a server that gave up the transfer) ends the wait: libcurl reads it.
    // So does a last segment or two that are already sent: the server's
    // kernel took them into the window it offered, so they need no further
    // reading by the server, only its acknowledgement, which for a lone
    // segment comes after the delayed-acknowledgement timer (40 ms on
    // Linux). The lingering close waits for it with the last chunk's.
    bool DrainDataSocket() const {
        int pending = 0;
        if (dataSocket_ == CURL_SOCKET_BAD || ::ioctl(dataSocket_, SIOCOUTQ, &pending) != 0 || pending <= 0)
            return true;
        const int handedOver = pending;
        int segment = 0;
        socklen_t length = sizeof segment;
        if (::getsockopt(dataSocket_, IPPROTO_TCP, TCP_MAXSEG, &segment, &length) != 0) segment = 0;
        const auto start = std::chrono::steady_clock::now();
        LowSpeedRule rule(kLowSpeedLimit, linger_, start);
        while (::ioctl(dataSocket_, SIOCOUTQ, &pending) == 0 && pending > 0) {
            int unsent = 0;
            if (pending < 2 * segment && ::ioctl(dataSocket_, SIOCOUTQNSD, &unsent) == 0 && unsent == 0) return true;
            const auto now = std::chrono::steady_clock::now();
            if (rule.Broken(now, handedOver - pending)) return false;
            // A local server takes a megabyte in a few milliseconds: look
            // every millisecond at first, every ten once the wait is long.
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            const int stepMs = static_cast<int>(std::clamp<long long>(waited / 10, 1, 10));
            pollfd reply{controlSocket_, POLLIN, 0};
            if (::poll(&reply, controlSocket_ == CURL_SOCKET_BAD ? 0 : 1, stepMs) > 0) return true;
        }
        return true;
    }

    std::size_t Read(char* buffer, std::size_t size) {
        if (step_ && uploadLeft_ == uploadSize_) step_("uploading");
        if (uploadLeft_ <= static_cast<curl_off_t>(size) && uploadLeft_ > 0 && !DrainDataSocket())
            return CURL_READFUNC_ABORT;
        const std::size_t got = std::fread(buffer, 1, size, upload_);
        if (got == 0 && std::ferror(upload_)) return CURL_READFUNC_ABORT;
        // The whole file is handed over (libcurl, knowing the size, asks no
        // further): only now is a lingering close worth its wait, as an
        // upload given up earlier would never be completed by it. Without
        // it the sending still works, with less time for the last bytes.
        uploadLeft_ -= std::min<curl_off_t>(uploadLeft_, static_cast<curl_off_t>(got));
        if ((got == 0 || uploadLeft_ == 0) && dataSocket_ != CURL_SOCKET_BAD) {
            const linger lingerOnClose{1, linger_};
            ::setsockopt(dataSocket_, SOL_SOCKET, SO_LINGER, &lingerOnClose, sizeof lingerOnClose);
        }
        return got;
    }

    // Logs in and changes to dir without transferring anything; the
    // connection stays open for the upload.
    void LoginAndChangeDir(const std::string& dir) {
        CURL* h = curl_.get();
        const std::string url = FtpUrl(host_, port_, UrlPath(dir, ""));
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        Perform(true);
    }

    // Stores the file as dir/name on the open connection. Returns only once
    // the server confirmed the whole file (226 or 250).
    void Upload(const std::string& dir, const std::string& name, const std::string& localPath) {
        std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(localPath.c_str(), "rb"), &std::fclose);
        struct stat st {};
        if (!file || ::fstat(::fileno(file.get()), &st) != 0)
            throw FtpError("Cannot read " + localPath + ": " + std::strerror(errno));
        CURL* h = curl_.get();
        const std::string url = FtpUrl(host_, port_, UrlPath(dir, name));
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
        upload_ = file.get();
        uploadLeft_ = st.st_size;
        uploadSize_ = st.st_size;
        Perform(false);
        upload_ = nullptr;
    }

private:
    // `detailed`: libcurl's error buffer names the host and port of a failed
    // connection, but once an active data connection has been accepted it
    // holds a harmless note of libcurl's that would hide the real failure.
    void Perform(bool detailed) {
        error_[0] = '\0';
        lastReply_.clear();
        const CURLcode rc = transfers_.Perform(curl_.get());
        if (rc == CURLE_OK) return;
        // A refusal by the server reads best in the server's own words; a
        // failure of TLS (also a refused "AUTH TLS") in libcurl's, with the
        // server it concerns.
        long code = 0;
        curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &code);
        const bool tls = IsTlsFailure(rc);
        if (code >= 400 && !tls && lastReply_.size() > 4 && lastReply_.compare(0, 3, std::to_string(code)) == 0)
            throw FtpError(lastReply_.substr(4), FtpFailureOf(rc));
        const std::string reason = (detailed || tls) && error_[0] != '\0' ? error_ : curl_easy_strerror(rc);
        throw FtpError(tls ? reason + " (" + FtpServerName(host_, port_) + ")" : reason, FtpFailureOf(rc));
    }

    const StepHook& step_;
    CurlTransfers transfers_;  // keeps the connection between the login and the upload; goes last
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_;
    std::string host_;
    long port_;
    char error_[CURL_ERROR_SIZE] = {};
    std::string lastReply_;
    int linger_ = 0;
    curl_socket_t dataSocket_ = CURL_SOCKET_BAD;
    curl_socket_t controlSocket_ = CURL_SOCKET_BAD;  // the first connection, made at the login
    // The file being stored, while the upload runs: a connection libcurl
    // opens then (passive mode) gets the data connection's treatment, as an
    // accepted one (active mode) always does.
    std::FILE* upload_ = nullptr;
    curl_off_t uploadLeft_ = 0;
    curl_off_t uploadSize_ = 0;
};

std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    return static_cast<FtpSession*>(user)->Read(buffer, size * count);
}

int OnSocket(void* user, curl_socket_t fd, curlsocktype purpose) {
    return static_cast<FtpSession*>(user)->OnDataSocket(fd, purpose);
}

// yyyymmdd-hhnnss-Seriale.txt, the name of the backup and of the file on the server.
std::string SendingName(TDateTime moment, const std::string& seriale) {
    return FormatDateTime("yyyymmdd-hhnnss", moment) + "-" + seriale + ".txt";
}

// True when the backup folder holds something called `name`.
bool IsBackedUp(const std::string& dirTrsn, const std::string& name) {
    struct stat st {};
    return ::lstat((dirTrsn + "/backup/" + name).c_str(), &st) == 0;
}

// The name for a sending whose first choice, `taken`, is in use. The usual
// cause is a sending that ended within this same second (a second start of
// the program waited for SendingLock meanwhile): the clock's next second
// gives this one its own name, in the same form. Empty when the clock has
// not moved on within a second and a half (a clock set back, or a backup
// folder holding that name from long ago) or the next name is taken too.
std::string NameInNextSecond(const Clock& clock, const std::string& seriale, const std::string& dirTrsn,
                             const std::string& taken) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (;;) {
        const std::string name = SendingName(clock.Now(), seriale);
        if (name != taken) return CanBackUpAs(dirTrsn, name) ? name : std::string();
        if (std::chrono::steady_clock::now() >= giveUp) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool SendTrsnByFtp(const GlobalVar& g, const Clock& clock, const TlsSettings& tls, const StepHook& step) {
    EnsureCurlInitialised();
    // Another sending (the scheduled one beside the terminal's) would move
    // lines into the sending file while this one uploads it.
    SendingLock sending(g.PathTrsn);
    FtpSession session(g, tls, step);  // its destructor closes the connection on every path
    session.LoginAndChangeDir(g.Dir);

    if (!IsPlainName(g.Seriale)) return false;
    std::string name = SendingName(clock.Now(), g.Seriale);
    if (!CanBackUpAs(g.DirTrsn, name))
        name = IsBackedUp(g.DirTrsn, name) ? NameInNextSecond(clock, g.Seriale, g.DirTrsn, name) : "";
    if (name.empty()) return false;

    const std::string file = SendingFilePath(g.PathTrsn);
    try {
        TrsnLock lock(g.PathTrsn);  // only for the move: a punch never waits for the upload
        if (!MoveTrsnToSending(g.PathTrsn, step)) return false;
    } catch (const std::runtime_error& error) {
        throw FtpError(error.what());
    }
    if (step) step("moved");
    if (!BackupTrsnFile(g.DirTrsn, g.PathTrsn, name)) return false;
    if (step) step("backed up");
    session.Upload(g.Dir, name, file);
    if (step) step("uploaded");
    // Only this sending adds to the sending file, and it holds SendingLock.
    ::unlink(file.c_str());
    return true;
}
