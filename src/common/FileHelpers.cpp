#include "common/FileHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder; no final "/".
std::string XdgBaseDir(const char* name, const char* belowHome) {
    const char* value = std::getenv(name);
    std::string base = (value && value[0] == '/') ? std::string(value) : HomeDir() + belowHome;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

bool MakeFolders(const std::string& path) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') ::mkdir(path.substr(0, pos).c_str(), 0700);
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RunningProgramPath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string GetTempDirectory() {
    std::string dir = EnvOr("TMPDIR", "/tmp");
    if (dir.back() != '/') dir += '/';
    return dir;
}

bool CanCreateFile(const std::string& path) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of blocking.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool IsFilePresent(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFileWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        // Exclusive create: when another process made the file meanwhile, its
        // content stays; this check must never shorten a file. Private: the
        // file may come to hold punches, in a folder other users can read.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 && ::close(fd) != 0) return false;
        if (fd < 0 && errno != EEXIST) return false;
        if (::stat(path.c_str(), &st) != 0) return false;
    }
    // A folder, FIFO or device is no usable file, and is never opened.
    if (!S_ISREG(st.st_mode)) return false;
    // Read-only means the owner write bit is clear, also for root, whom
    // access checks always let write. Anyone else must also be allowed to
    // write (another user's file is not writable).
    if ((st.st_mode & S_IWUSR) == 0) return false;
    return ::geteuid() == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string GetUserDataDir() {
    // The base folder always exists on the original platform; here a fresh
    // account may lack it, so it is made as the XDG base-directory rules ask.
    const std::string base = XdgBaseDir("XDG_DATA_HOME", "/.local/share");
    MakeFolders(base);
    std::string dir = base + "/" + kAppTitle;
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

std::string UserDataDirPath() { return XdgBaseDir("XDG_DATA_HOME", "/.local/share") + "/" + kAppTitle; }

std::string GetUserConfigDir() { return XdgBaseDir("XDG_CONFIG_HOME", "/.config"); }
