/*
 * Reads, writes and updates the terminal's status file, and checks whether the recorded terminal
 * process still runs. ParseStatus turns key=value lines into a TerminalStatus through SetFact.
 * StatusFileText writes every field back under the same keys, so a read, change and write cycle
 * keeps all fields. UpdateTerminalStatus runs that cycle while holding the lock from
 * LockStatusFile. IsTerminalRunning compares the recorded pid and start time with /proc.
 */
#include "punchfiles/TerminalStatus.h"

#include "common/AtomicFile.h"
#include "common/TextHelpers.h"
#include "common/UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Far more than the file ever holds: a larger file is not ours.
constexpr std::size_t kMaxStatusFile = 64 * 1024;
// Reasons longer than this are cut to 512 bytes when written.
constexpr std::size_t kMaxReason = 512;

// Any unknown name, including an empty one, reads as Other.
FtpFailure KindNamed(std::string_view name) {
    if (name == "login") return FtpFailure::Login;
    if (name == "certificate") return FtpFailure::Certificate;
    return FtpFailure::Other;
}

template <typename Number>
Number ToNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A failed or partial parse gives 0, the value for never: both "12x" and "" read as 0.
    return error == std::errc() && end == text.data() + text.size() ? value : Number{};
}

// One line per fact: no line break or other control character in a value.
std::string OneLine(std::string_view text) {
    std::string line(text.substr(0, kMaxReason));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return line;
}

// Unknown keys are ignored, and a key given twice keeps its last value. The ok flags are true only
// for exactly "1".
void SetFact(TerminalStatus& s, std::string_view key, std::string_view value) {
    const auto time = [&] { return ToNumber<std::int64_t>(value); };
    if (key == "sending.success") s.lastSendingSuccess = time();
    else if (key == "sending.failure") s.lastSendingFailure = time();
    else if (key == "sending.failure.reason") s.lastSendingFailureReason = value;
    else if (key == "sending.failure.kind") s.lastSendingFailureKind = KindNamed(value);
    else if (key == "online") s.onlineExchange.time = time();
    else if (key == "online.ok") s.onlineExchange.ok = value == "1";
    else if (key == "online.reason") s.onlineExchange.reason = value;
    else if (key == "timeserver") s.timeServerReading.time = time();
    else if (key == "timeserver.ok") s.timeServerReading.ok = value == "1";
    else if (key == "timeserver.reason") s.timeServerReading.reason = value;
    else if (key == "area.settings.failures") s.settingsArea.failures = ToNumber<int>(value);
    else if (key == "area.settings.last") s.settingsArea.lastFailure = time();
    else if (key == "area.badge.failures") s.badgeArea.failures = ToNumber<int>(value);
    else if (key == "area.badge.last") s.badgeArea.lastFailure = time();
    else if (key == "terminal.pid") s.terminalPid = time();
    else if (key == "terminal.start") s.terminalStart = ToNumber<std::uint64_t>(value);
}

TerminalStatus ParseStatus(std::string_view text) {
    TerminalStatus status;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is still read.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        // Only the first '=' splits the line, so a reason may hold '='. Comments, blank lines and
        // lines without '=' are skipped.
        if (line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
        SetFact(status, line.substr(0, equals), line.substr(equals + 1));
    }
    return status;
}

// The lock file, held while the file is read, changed and replaced.
UniqueFd LockStatusFile(const std::string& path, std::string& why) {
    // The lock sits on a separate file that UpdateTerminalStatus never replaces, so it stays held
    // while status.txt is replaced.
    const std::string lockPath = path + ".lock";
    // O_NOFOLLOW refuses a symbolic link at the lock path, and 0600 keeps the lock file private
    // like the status file.
    UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (fd.get() < 0) {
        why = "cannot open " + lockPath + ": " + std::strerror(errno);
        return fd;
    }
    // Writers hold it for a read and a small write: a lock held longer is
    // not waited for without end.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Non-blocking tries every 10 ms, 200 times, wait about two seconds before giving up.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
        // Any error other than contention or interruption ends the wait at once.
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    why = "cannot lock " + lockPath + ": " + std::strerror(errno);
    return UniqueFd();
}

}  // namespace

const char* FtpFailureName(FtpFailure kind) {
    switch (kind) {
        case FtpFailure::Login: return "login";
        case FtpFailure::Certificate: return "certificate";
        case FtpFailure::Other: break;
    }
    return "other";
}

std::string StatusFilePath(const std::string& dataFolder) { return dataFolder + "/status.txt"; }

std::optional<TerminalStatus> ReadTerminalStatus(const std::string& path) {
    std::string bytes;
    switch (ReadRegularFile(path, bytes)) {
        // A missing file is no error: it stands for a terminal that has recorded nothing yet.
        case ReadResult::Missing: return TerminalStatus{};
        case ReadResult::Unreadable: return std::nullopt;
        case ReadResult::Read: break;
    }
    // Checked after reading, so an oversized file is rejected instead of parsed.
    if (bytes.size() > kMaxStatusFile) return std::nullopt;
    return ParseStatus(bytes);
}

std::string StatusFileText(const TerminalStatus& s) {
    std::string text = "# Quorvel terminal status, written by the terminal; read it with quorvel-config status\n";
    const auto fact = [&text](const char* key, const std::string& value) {
        text += key;
        text += '=';
        text += OneLine(value);
        text += '\n';
    };
    const auto number = [&fact](const char* key, auto value) { fact(key, std::to_string(value)); };
    // Every field is written, zero and empty ones too, under the keys SetFact reads back.
    number("sending.success", s.lastSendingSuccess);
    number("sending.failure", s.lastSendingFailure);
    fact("sending.failure.reason", s.lastSendingFailureReason);
    fact("sending.failure.kind", FtpFailureName(s.lastSendingFailureKind));
    number("online", s.onlineExchange.time);
    number("online.ok", s.onlineExchange.ok ? 1 : 0);
    fact("online.reason", s.onlineExchange.reason);
    number("timeserver", s.timeServerReading.time);
    number("timeserver.ok", s.timeServerReading.ok ? 1 : 0);
    fact("timeserver.reason", s.timeServerReading.reason);
    number("area.settings.failures", s.settingsArea.failures);
    number("area.settings.last", s.settingsArea.lastFailure);
    number("area.badge.failures", s.badgeArea.failures);
    number("area.badge.last", s.badgeArea.lastFailure);
    number("terminal.pid", s.terminalPid);
    number("terminal.start", s.terminalStart);
    return text;
}

bool UpdateTerminalStatus(const std::string& path, const std::function<void(TerminalStatus&)>& change,
                          std::string& why) {
    const UniqueFd lock = LockStatusFile(path, why);
    if (lock.get() < 0) return false;
    // The lock is held from here until the function returns, when lock goes out of scope.
    std::optional<TerminalStatus> status = ReadTerminalStatus(path);
    // A file that cannot be read is replaced: it holds nothing a punch needs.
    if (!status) status = TerminalStatus{};
    change(*status);
    // On failure, why gets the path and false is returned; the change made to the copy is not
    // saved.
    if (!ReplaceFileAtomically(path, StatusFileText(*status), 0600)) {
        why = "Unable to write to " + path;
        return false;
    }
    return true;
}

std::uint64_t ProcessStartTime(std::int64_t pid) {
    // No recorded process (0) or a negative pid gives 0, which IsTerminalRunning treats as not
    // running.
    if (pid <= 0) return 0;
    std::string stat;
    if (ReadRegularFile("/proc/" + std::to_string(pid) + "/stat", stat) != ReadResult::Read) return 0;
    // "pid (comm) state ...": the name may hold blanks and parentheses, so
    // the fields are counted from the last ")"; the start time is field 22.
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    // Each pass moves to the next space. The first space after ')' precedes field 3, so the
    // twentieth precedes field 22.
    for (int field = 2; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return 0;
    }
    const std::size_t end = stat.find(' ', at + 1);
    return ToNumber<std::uint64_t>(std::string_view(stat).substr(at + 1, end - at - 1));
}

bool IsTerminalRunning(const TerminalStatus& status) {
    // Both pid and start time must match: a reused pid has a different start time. A terminalStart
    // of 0 means no terminal was recorded.
    return status.terminalPid > 0 && status.terminalStart != 0 &&
           ProcessStartTime(status.terminalPid) == status.terminalStart;
}
