#pragma once
// How the terminal protects its connections, as the installation chooses
// (installation.ini, [Network]): the FTP delivery in clear text or over TLS,
// and the certificate authorities trusted besides the system's store, for
// FTPS and HTTPS alike. An https:// address is always verified.
#include <string>
#include <vector>

enum class FtpTls {
    Off,       // plain FTP
    Required,  // explicit FTPS: AUTH TLS, protected data connections, verified certificate
};

struct TlsSettings {
    FtpTls ftp = FtpTls::Off;
    // A PEM file of authorities trusted besides the system's store; none when empty.
    std::string caFile;
    // The system's store, a folder of hashed certificates. Empty: libcurl's
    // own (/etc/ssl/certs on Debian). Only tests set it.
    std::string systemCaFolder;
};

struct TlsReading {
    TlsSettings settings;
    // One text for each value that was refused, saying what is used instead.
    std::vector<std::string> refused;
};

// Reads the two values as installation.ini gives them; `iniPath` names the
// file in the texts, and its folder is where a relative CaFile lies.
// FtpTls: empty or "off" (any case) is plain FTP, "required" is FTPS;
// anything else is refused and read as required, never as plain text.
// CaFile: empty, or a readable regular file holding PEM certificates, every
// one whole (its body base64 of a certificate's outline); anything else is
// refused and not used (only the system's store is trusted). A relative
// path is taken from the folder of the installation file.
TlsReading ReadTlsSettings(const std::string& ftpTls, const std::string& caFile, const std::string& iniPath);
