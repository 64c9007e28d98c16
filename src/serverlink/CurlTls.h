#pragma once
// TLS on a libcurl handle, as the installation chooses: one place for the
// FTP delivery, the FTP connection test and the HTTP client.
#include "config/TlsSettings.h"

#include <curl/curl.h>
#include <string>

// FTP: nothing for FtpTls::Off. For FtpTls::Required, explicit FTPS: "AUTH
// TLS" before the login, protected data connections, the server's
// certificate verified (SetHttpsTls's trust); a server that refuses TLS or a
// certificate that does not verify fails the operation, never a fallback to
// plain text. Where libcurl cannot protect an active data connection
// (CanProtectActiveFtpData), the data connection is a passive one even when
// `passive` (the settings' mode) is false, and TakePassiveFtpsNotice says so.
// Call it after SetFtpLogin (serverlink/FtpAddress.h), which chooses the mode.
void SetFtpTls(CURL* handle, const TlsSettings& tls, bool passive);

// The line for the system log saying that an active FTPS connection was
// made passive: the first time after that happened in this process, once;
// empty otherwise.
std::string TakePassiveFtpsNotice();

// False for libcurl 7.87.0 up to 8.0.0, which accepts an active data
// connection of an FTPS session without TLS on it and sends the file in
// clear text (curl issue 10666, fixed in 8.0.0).
bool CanProtectActiveFtpData();

// HTTP: an https:// address has its certificate and host name verified
// against the system's store plus tls.caFile. No setting turns this off.
void SetHttpsTls(CURL* handle, const TlsSettings& tls);

// True for a failure of TLS itself (refused, handshake, certificate): its
// text is libcurl's, whatever the server last answered.
bool IsTlsFailure(CURLcode code);
