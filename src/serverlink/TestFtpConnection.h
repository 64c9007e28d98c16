#pragma once
// The settings window's FTP connection test: log in with the values as they
// stand in the window and walk down the remote folder path.
#include <string>

struct TlsSettings;

struct FtpTestResult {
    // 0: connected, and every folder of the path entered (or the path holds
    // no "/"); -1: the connection or the login failed; -2: a folder was not
    // entered.
    int code = 0;
    // For -2: "ERRORE: Cartella "<piece>" non trovata" (Windows-1252 bytes),
    // to be shown before the window's own message. Otherwise empty.
    std::string message;
    // For -1: why, in libcurl's words ("SSL certificate problem: ...",
    // "Access denied: 530"), to be shown under the window's own texts.
    std::string reason;
};

// Connects to host (with or without "ftp://") on port and logs in with
// username and password; passive chooses the data-connection mode. A path
// without "/" is not checked. Otherwise each "/"-separated piece, empty ones
// included, is entered with one CWD on the same connection, each from the
// folder the previous one entered; the first refusal gives -2. Every wait
// (connection, login, each reply) is bounded by timeoutSeconds (30 when not
// positive); a port that is not positive means 21. Nothing is transferred.
// tls chooses plain FTP or FTPS as for the sending; a TLS failure is -1.
// When TLS turns an active connection into a passive one (libcurl 7.87 to
// 8.0), `passiveNotice` is called with a line saying so.
FtpTestResult TestFtpConnection(const std::string& host, int port, int timeoutSeconds, bool passive,
                                const std::string& username, const std::string& password,
                                const std::string& folderPath, const TlsSettings& tls);
