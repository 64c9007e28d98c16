#pragma once
// Delivery of the transactions file to the company's FTP server.
#include <stdexcept>

struct GlobalVar;
struct TlsSettings;
class Clock;

// A failure of the FTP client: no connection, a refused login or folder, a
// broken transfer, a time-out, an unreadable local file. The text is the
// server's reply when the server refused, otherwise the client's own error.
class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Logs in to g.Host (with or without "ftp://"), changes to g.Dir (no change
// when empty), and, under the transactions-file lock, copies g.PathTrsn into
// the backup folder and uploads it (binary, STOR, replacing a remote file of
// the same name) as yyyymmdd-hhnnss-Seriale.txt, named from clock.Now();
// the local file is deleted once the server confirmed the upload. With
// tls.ftp Required the whole session is FTPS (serverlink/CurlTls.h); a TLS
// failure throws FtpError with libcurl's text.
// g.Port, g.PassiveMode and g.Timeout (seconds: connection, each reply, a
// stalled transfer) are honoured; a zero Port or Timeout means 21 or 30.
// Timeout never bounds a transfer that still moves data, however slow: the
// wait for the final reply starts only once the server has acknowledged the
// file's last bytes (or has not for a Timeout); a stall ends the sending.
//
// True when the file was sent. False when no backup copy could be made (no
// transactions file, no backup folder, a backup of that name exists, a
// Seriale that is no plain file name): nothing is then sent. Throws FtpError
// on any failure of the FTP client; the transactions file is then left as
// it was. The connection is closed on every path.
bool SendTrsnByFtp(const GlobalVar& g, const Clock& clock, const TlsSettings& tls);
