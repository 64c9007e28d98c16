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

// Writes "<operation>: <error>" to the log. Both texts are Windows-1252
// bytes (as the operations' errors are) and go out as UTF-8; line breaks and
// other control characters become blanks, so a failure is always one line,
// and an error text is cut after kMaxLoggedErrorBytes bytes.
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
