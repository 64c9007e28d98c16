#pragma once
// Values that belong to an installation, not to a user: the maker's hosts,
// the default FTP password, the hashes of the two area passwords and the
// About window's company details. Read from /etc/quorvel/installation.ini,
// else the copy installed with the program, or the source tree's copy when
// the program runs from its build folder.
#include <string>
#include <vector>

#include "config/TlsSettings.h"

struct InstallationSettings {
    std::string HttpHost;                  // default addresses of Master and OrigineTimeServer
    std::string FtpHost;                   // default Host
    std::string FtpPassword;               // default Password
    std::string SettingsAreaPasswordHash;  // libsodium crypto_pwhash_str
    std::string BadgeAreaPasswordHash;
    std::string Company, Street, Town, Telephone, Logo;
    TlsSettings Tls;                       // [Network] FtpTls, CaFile
    // Values refused while reading, each with what is used instead: the start
    // reports them on standard error and in the system log.
    std::vector<std::string> Refused;
};

// The first installation file that exists, in the order above. Throws
// std::runtime_error when none exists, and "Unable to read <path>: <why>"
// when the first that exists cannot be read (never falling back past it).
InstallationSettings LoadInstallationSettings();
// One given file (tests, tools); throws as above when it cannot be read.
InstallationSettings LoadInstallationSettings(const std::string& path);

// The files LoadInstallationSettings() tries, in order: those of the running
// program (/proc/self/exe). When the environment variable
// QUORVEL_INSTALLATION_FILE is set (tests, trying out a file before deploying
// it) it is the only one.
std::vector<std::string> InstallationFileCandidates();
// The files for a program at programPath: the system's
// /etc/quorvel/installation.ini, then for a program in this build folder the
// source tree's data/installation.ini, for one installed as <prefix>/bin/NAME
// <prefix>/share/quorvel/installation.ini. A program in <root>/usr/bin belongs
// to the system at <root> (a package unpacked into a folder), so its /etc is
// <root>/etc. Any other place: /etc only.
std::vector<std::string> InstallationFileCandidatesFor(const std::string& programPath);
// The first file of the list that exists; throws as LoadInstallationSettings().
InstallationSettings LoadFirstInstallationSettings(const std::vector<std::string>& candidates);

// True when the password matches a hash line value made by HashAreaPassword.
bool VerifyAreaPassword(const std::string& hash, const std::string& password);
std::string HashAreaPassword(const std::string& password);
