#include "config/Installation.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/UniqueFd.h"
#include "common/Windows1252.h"
#include "config/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {

void EnsureSodium() {
    static const int ready = sodium_init();
    if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}

// Throws "Unable to read <path>: <why>" unless the path is a regular file
// that can be read.
void RequireReadable(const std::string& path) {
    if (UniqueFd(OpenRegularFile(path, O_RDONLY)).get() >= 0) return;  // the INI engine reads it next
    const int error = errno;
    throw std::runtime_error("Unable to read " + path + ": " + (error == EINVAL ? "not a file" : std::strerror(error)));
}

// Nothing at the path (a missing folder on the way included); any other
// failure to look means the file may be there.
bool IsMissing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// True when path lies below folder (both absolute and normalised).
bool IsBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() && p != path.end();
}

std::filesystem::path Normalised(const std::string& path) {
    std::error_code ignored;  // weakly_canonical leaves what it cannot resolve as written
    return std::filesystem::weakly_canonical(path, ignored).lexically_normal();
}

}  // namespace

std::vector<std::string> InstallationFileCandidates() {
    if (const char* override = std::getenv("QUORVEL_INSTALLATION_FILE"); override && *override) return {override};
    return InstallationFileCandidatesFor(RunningProgramPath());
}

std::vector<std::string> InstallationFileCandidatesFor(const std::string& programPath) {
    const std::string system = "/etc/quorvel/installation.ini";
    if (programPath.empty() || programPath[0] != '/') return {system};
    const std::filesystem::path program = Normalised(programPath);
    if (IsBelow(program, Normalised(QUORVEL_BUILD_DIR))) return {system, QUORVEL_SOURCE_DATA_DIR "/installation.ini"};
    const std::filesystem::path bin = program.parent_path();
    if (bin.filename() != "bin") return {system};
    const std::filesystem::path prefix = bin.parent_path();
    const std::filesystem::path root = prefix.filename() == "usr" ? prefix.parent_path() : "/";
    return {(root / "etc/quorvel/installation.ini").string(), (prefix / "share/quorvel/installation.ini").string()};
}

InstallationSettings LoadFirstInstallationSettings(const std::vector<std::string>& candidates) {
    std::string tried;
    for (const std::string& path : candidates) {
        // Only a missing file gives way to the next. One that an administrator
        // made unreadable (to hide the FTP password) stops here: the shipped
        // copy's well-known passwords must never stand in for it.
        if (!IsMissing(path)) return LoadInstallationSettings(path);
        tried += (tried.empty() ? "" : ", ") + path;
    }
    throw std::runtime_error("No installation settings found (" + tried + ")");
}

InstallationSettings LoadInstallationSettings() { return LoadFirstInstallationSettings(InstallationFileCandidates()); }

InstallationSettings LoadInstallationSettings(const std::string& path) {
    RequireReadable(path);
    const IniFile ini(path);
    // People write this file in UTF-8; the program's texts are Windows-1252.
    auto get = [&ini](const char* section, const char* key) {
        return Utf8ToCp1252(ini.ReadString(section, key, ""));
    };
    InstallationSettings s;
    s.HttpHost = get("Defaults", "HttpHost");
    s.FtpHost = get("Defaults", "FtpHost");
    s.FtpPassword = get("Defaults", "FtpPassword");
    s.SettingsAreaPasswordHash = get("Passwords", "SettingsAreaPassword");
    s.BadgeAreaPasswordHash = get("Passwords", "BadgeAreaPassword");
    s.Company = get("About", "Company");
    s.Street = get("About", "Street");
    s.Town = get("About", "Town");
    s.Telephone = get("About", "Telephone");
    s.Logo = get("About", "Logo");
    // A relative logo path is relative to the folder of this file.
    if (!s.Logo.empty() && s.Logo[0] != '/') {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) s.Logo = path.substr(0, slash + 1) + s.Logo;
    }
    // CaFile is a path: its bytes stay as written. The refusals become the
    // program's texts (Windows-1252), as every error text is.
    TlsReading tls = ReadTlsSettings(ini.ReadString("Network", "FtpTls", ""), ini.ReadString("Network", "CaFile", ""), path);
    s.Tls = std::move(tls.settings);
    for (const std::string& text : tls.refused) s.Refused.push_back(Utf8ToCp1252(text));
    return s;
}

bool VerifyAreaPassword(const std::string& hash, const std::string& password) {
    EnsureSodium();
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string HashAreaPassword(const std::string& password) {
    EnsureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("Unable to hash the password");
    }
    return out;
}
