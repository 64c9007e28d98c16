#pragma once
// The FTP server's address and login as the settings give them: a host name
// with or without "ftp://", a port, a path, the time-out and the mode; shared
// by the sending and the connection test.
#include <curl/curl.h>

#include <string>

#include "serverlink/FtpError.h"

// The port and the time-out (seconds) to use: 21 and 30 when not positive.
inline long FtpPort(long port) { return port > 0 ? port : 21; }
inline long FtpTimeout(long seconds) { return seconds > 0 ? seconds : 30; }

// What every FTP handle of the program sets alike: FTP only, no signals, the
// login, active ("-": the address of the control connection) or passive
// mode (the data connection always to the server's own address, whatever
// address its reply names), and the time-out for the connection with its
// login and for each reply.
void SetFtpLogin(CURL* handle, const std::string& username, const std::string& password, bool passive,
                 long timeoutSeconds);

// The host name without a leading "ftp://" (any case) and without trailing "/".
std::string FtpHostName(std::string host);

// "host:port", naming the server in a message (never the login).
std::string FtpServerName(const std::string& host, long port);

// "ftp://host:port" + path, built by libcurl's URL parser, so that a host
// holding "@", "/", "?" or blanks cannot change what is contacted. Throws
// FtpError when a part is not valid.
std::string FtpUrl(const std::string& host, long port, const std::string& path);
