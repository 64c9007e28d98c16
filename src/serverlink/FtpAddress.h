#pragma once
// The FTP server's address as the settings give it: a host name with or
// without "ftp://", a port and a path.
#include <string>

// The host name without a leading "ftp://" (any case) and without trailing "/".
std::string FtpHostName(std::string host);

// "ftp://host:port" + path, built by libcurl's URL parser, so that a host
// holding "@", "/", "?" or blanks cannot change what is contacted. Throws
// FtpError (serverlink/SendTrsnByFtp.h) when a part is not valid.
std::string FtpUrl(const std::string& host, long port, const std::string& path);
