#include "common/AtomicFile.h"

#include "common/UniqueFd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

PathParts SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void SyncFolderOf(const std::string& path) {
    UniqueFd dir(::open(SplitPath(path).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

bool IsMkTempName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix)) return false;
    for (char c : entry.substr(prefix.size())) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) return false;
    }
    return true;
}

namespace {

// ".<name>." and the six letters or digits that mkstemp puts in place of XXXXXX.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() + 2 && entry[0] == '.' && entry.substr(1, name.size()) == name &&
           IsMkTempName(entry.substr(name.size() + 1), ".");
}

// Creates the temporary file and locks it, so that RemoveStaleTemporaries
// leaves it alone. A cleaner that locked it first may have removed it: then
// take a new one. Where the file system has no locks, cleaners cannot lock it
// either and never remove it.
int CreateLockedTemporary(const std::string& pattern, std::string& temp) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        temp = pattern;
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) != 0) return fd;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool CopyFileData(int in, int out) {
    static thread_local char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
    }
}

namespace {

// An unnamed file in `folder` (O_TMPFILE), locked as a named temporary is:
// a writer that dies leaves nothing behind, and its fsync writes the file
// alone, where a new name's fsync also writes the folder (ext4). -1 where
// the file system has none.
int CreateUnnamed(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file `fd` a name made from `pattern` as mkostemp makes
// one (its XXXXXX as six letters or digits). False, errno set, when it
// cannot (ENOENT: no /proc to link it from).
bool NameUnnamed(int fd, const std::string& pattern, std::string& temp) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
        temp = pattern;
        for (std::size_t i = 0; i < 6; ++i) temp[temp.size() - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// The replacement through the locked temporary file `fd`, which it closes:
// one named `temp`, or, when `temp` is empty, an unnamed one that gets its
// name once written and on disk.
bool ReplaceThrough(int fd, std::string& temp, const std::string& pattern, const std::string& path, mode_t mode,
                    const std::function<bool(int fd)>& write) {
    const int lock = ::dup(fd);  // holds the lock past the close, which can report a write error
    const bool unnamed = temp.empty();
    bool ok = lock >= 0 && ::fchmod(fd, mode) == 0 && write(fd) && ::fsync(fd) == 0;
    if (ok && unnamed && !NameUnnamed(fd, pattern, temp)) {
        // No way to name it (no /proc): what it holds goes to a named one.
        std::string named;
        const int copy = ::lseek(fd, 0, SEEK_SET) == 0 ? CreateLockedTemporary(pattern, named) : -1;
        ok = copy >= 0 &&
             ReplaceThrough(copy, named, pattern, path, mode, [fd](int out) { return CopyFileData(fd, out); });
        ::close(fd);
        ::close(lock);
        return ok;
    }
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok && !temp.empty()) ::unlink(temp.c_str());
    if (lock >= 0) ::close(lock);
    if (!ok) return false;
    SyncFolderOf(path);  // the rename itself must reach the disk too
    return true;
}

}  // namespace

bool ReplaceFileWith(const std::string& path, mode_t newFileMode, const std::function<bool(int fd)>& write) {
    const PathParts parts = SplitPath(path);

    mode_t mode = newFileMode;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    const std::string pattern = parts.folder + "/." + parts.name + ".XXXXXX";
    std::string temp;
    int fd = CreateUnnamed(parts.folder);
    if (fd < 0) fd = CreateLockedTemporary(pattern, temp);
    if (fd < 0) return false;
    return ReplaceThrough(fd, temp, pattern, path, mode, write);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    return ReplaceFileWith(path, newFileMode, [bytes](int fd) { return WriteAll(fd, bytes); });
}

int OpenRegularFile(const std::string& path, int flags, struct stat* st) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) == 0) {
        if (!S_ISREG(seen.st_mode)) {
            errno = EINVAL;
            return -1;
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    if (st) *st = seen;
    return fd;
}

ReadResult ReadRegularFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    bool ok = true;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok ? ReadResult::Read : ReadResult::Unreadable;
}

bool ReplaceFileWithCopy(const std::string& path, const std::string& source, mode_t newFileMode) {
    const int in = OpenRegularFile(source, O_RDONLY);
    if (in < 0) return false;
    const bool ok = ReplaceFileWith(path, newFileMode, [in](int fd) { return CopyFileData(in, fd); });
    ::close(in);
    return ok;
}

bool CopyFileNoReplace(const std::string& source, const std::string& target) {
    const int in = OpenRegularFile(source, O_RDONLY);
    if (in < 0) return false;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = CopyFileData(in, out) && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) ::unlink(target.c_str());  // a torn copy is no copy; we made it, so it goes
    return ok;
}

void RemoveStaleTemporaries(const std::string& path) {
    const PathParts parts = SplitPath(path);
    DIR* dir = ::opendir(parts.folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, parts.name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Locked means a replacement is still writing it. Once locked here, the
        // name must still be this file: a finished replacement has renamed it.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}
