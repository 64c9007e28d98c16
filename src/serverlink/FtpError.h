#pragma once
#include <stdexcept>

// A failure of the FTP client: no connection, a refused login or folder, a
// broken transfer, a time-out, an unreadable local file. The text is the
// server's reply when the server refused, otherwise the client's own error.
class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
