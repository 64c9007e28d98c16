#pragma once
// The system log: where a failure that no window shows leaves a trace for an
// administrator (the journal picks syslog up). One line per failure, the
// operation and the error text. Never a password, never a whole punch line.
#include <memory>
#include <string>
#include <string_view>

class SystemLog {
public:
    virtual ~SystemLog() = default;
    // Writes one line as given; LogFailure makes the lines.
    virtual void Write(const std::string& line) = 0;
};

// Windows-1252 bytes (an error text, which may carry a server's words) as one
// line of UTF-8 that is safe to show on a terminal: line breaks and every
// other control character, the C1 ones included, become blanks, so no escape
// sequence, backspace or bare CR reaches the reader.
std::string PrintableLine(std::string_view bytes);

// Writes "<operation>: <error>" to the log, both through PrintableLine, so a
// failure is always one line; the error text is cut after
// kMaxLoggedErrorBytes bytes.
void LogFailure(SystemLog& log, std::string_view operation, std::string_view error);
inline constexpr std::size_t kMaxLoggedErrorBytes = 512;

// Appends each line and a line feed to a file; for trying the program out
// and for tests, which must never reach the real system log.
class FileSystemLog final : public SystemLog {
public:
    explicit FileSystemLog(std::string path) : path_(std::move(path)) {}
    void Write(const std::string& line) override;

private:
    std::string path_;
};

// The program's log: syslog(3) with ident "quorvel" and facility user, or,
// when the environment variable QUORVEL_SYSLOG_FILE names a file, that file.
std::unique_ptr<SystemLog> MakeSystemLog();
