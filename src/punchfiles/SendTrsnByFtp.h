#pragma once
// Delivery of the transactions file to the company's FTP server.
#include "punchfiles/TransactionsFile.h"
#include "serverlink/FtpError.h"

struct GlobalVar;
struct TlsSettings;
class Clock;

// One sending at a time (SendingLock, waited for): logs in to g.Host (with or
// without "ftp://"), changes to g.Dir (no change when empty), moves the lines
// of g.PathTrsn to the end of its sending file (MoveTrsnToSending, under
// TrsnLock for that local step only), copies the sending file into the backup
// folder and uploads it (binary, STOR, replacing a remote file of the same
// name) as yyyymmdd-hhnnss-Seriale.txt, named from clock.Now(); the sending
// file is deleted once the server confirmed the upload. Punches append to a
// fresh transactions file meanwhile and never wait for the upload.
// g.Port, g.PassiveMode and g.Timeout (seconds: connection, each reply, a
// stalled transfer) are honoured; a zero Port or Timeout means 21 or 30.
// Timeout never bounds a transfer that still moves data, however slow or
// uneven: the wait for the final reply starts only once the server has
// acknowledged the file's last bytes; a stall (libcurl's low-speed rule: the
// five-second average under 1 byte/s for Timeout) ends the sending.
// When a backup of the name exists already (a sending that ended within the
// same second), the name of the clock's next second is used instead.
// `step` hears "renamed", "appended" (a move onto an earlier sending file),
// "moved", "backed up", "uploading" (the first bytes handed over) and
// "uploaded" (before the deletion).
//
// True when the file was sent. False when there is nothing to send (no
// sending file and no transactions file) or no backup copy could be made (no
// backup folder, backups of that name and of the next second's exist, a
// Seriale that is no plain file name): nothing is then sent, and nothing is moved when the backup was
// impossible from the start. Throws FtpError on any failure of the FTP
// client (FtpError), or when the lines cannot be moved; the lines not yet delivered
// then stay in the sending file and the transactions file, for the next
// sending. The connection is closed on every path. With tls.ftp Required the
// whole session is FTPS (serverlink/CurlTls.h); a TLS failure throws FtpError
// with libcurl's text and the server's "host:port".
bool SendTrsnByFtp(const GlobalVar& g, const Clock& clock, const TlsSettings& tls, const StepHook& step = {});
