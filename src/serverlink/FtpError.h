#pragma once
#include <stdexcept>
#include <string>

// What kind of failure an FTP sending met, where it matters to whoever
// watches the terminal: a refused login or a certificate that does not
// verify does not mend itself by waiting.
enum class FtpFailure { Other, Login, Certificate };

// A failure of the FTP client: no connection, a refused login or folder, a
// broken transfer, a time-out, an unreadable local file. The text is the
// server's reply when the server refused, otherwise the client's own error.
class FtpError : public std::runtime_error {
public:
    explicit FtpError(const std::string& what, FtpFailure kind = FtpFailure::Other)
        : std::runtime_error(what), kind_(kind) {}
    FtpFailure kind() const { return kind_; }

private:
    FtpFailure kind_;
};

// The kind of failure a libcurl result code (CURLcode) stands for.
FtpFailure FtpFailureOf(int curlCode);
