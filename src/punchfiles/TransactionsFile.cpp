#include "punchfiles/TransactionsFile.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kAddMark = ".add-";

// Why what lstat or fstat found is no file of this family: a link, something
// that is not a regular file, or another user's file (in a shared folder its
// lines would go out as this terminal's); "" when it is one.
std::string Unusable(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (!S_ISREG(st.st_mode)) return "it is not a file";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    return {};
}

// Opens a file of the family without following a link (created 0600 with
// O_CREAT); -1 with `why` set unless it is a regular file of this user's.
// What is not one is never opened (a device could act on an open); one put
// there between the look and the open is refused after it. `opened`, when
// given, receives what fstat found on the open file.
int OpenOwnFile(const std::string& path, int flags, std::string& why, struct stat* opened = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !(why = Unusable(st)).empty()) {
        errno = EPERM;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a link" : std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !(why = Unusable(st)).empty()) {
        if (why.empty()) why = std::strerror(errno);
        ::close(fd);
        errno = EPERM;  // never ENOENT: something is there
        return -1;
    }
    if (opened) *opened = st;
    return fd;
}

// True when a file of this user's is at the path, false when nothing is
// there; throws "<what> <path>: <why>" for anything else.
bool OwnFilePresent(const std::string& path, const std::string& what) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
    }
    if (const std::string why = Unusable(st); !why.empty()) throw std::runtime_error(what + " " + path + ": " + why);
    return true;
}

struct HalfMove {
    std::string path;  // "<sending file>.add-<length>"
    off_t length;      // the sending file's length before the move
};

// The ".add-<length>" file of a move that a kill interrupted, if any.
std::optional<HalfMove> FindHalfMove(const std::string& sending) {
    const PathParts parts = SplitPath(sending);
    const std::string prefix = parts.name + kAddMark;
    DIR* dir = ::opendir(parts.folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<HalfMove> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 18) continue;
        off_t length = 0;
        bool digits = true;
        for (char c : name.substr(prefix.size())) {
            digits = digits && c >= '0' && c <= '9';
            length = length * 10 + (c - '0');
        }
        if (digits) {
            found = HalfMove{parts.folder + "/" + std::string(name), length};
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Makes the sending file its first `length` bytes followed by the bytes of
// the ".add-" file, on disk, then removes the ".add-" file. Repeating it after
// a kill gives the same result.
bool FinishMove(const std::string& sending, const HalfMove& move, const StepHook& step) {
    // A ".add-" file that another user put in a shared folder adds nothing.
    std::string why;
    UniqueFd in(OpenOwnFile(move.path, O_RDONLY, why));
    if (in.get() < 0) return false;
    struct stat st {};
    if (::stat(sending.c_str(), &st) != 0 && errno == ENOENT) {
        // No sending file to add to (it cannot have been sent with a move
        // pending): the added lines are all there is.
        if (::rename(move.path.c_str(), sending.c_str()) != 0) return false;
        SyncFolderOf(sending);
        return true;
    }
    UniqueFd out(OpenOwnFile(sending, O_RDWR, why, &st));
    if (out.get() < 0) return false;
    if (st.st_nlink > 1) {
        // A backup is this same file (BackupTrsnFile links it): the lines go
        // into a new file that takes the sending file's name, so the backup
        // keeps what it holds. A kill before the rename leaves the old file.
        RemoveStaleTemporaries(sending);
        const auto oldAndAdded = [&](int fd) {
            return CopyFileData(out.get(), fd) && ::ftruncate(fd, move.length) == 0 && ::lseek(fd, 0, SEEK_END) >= 0 &&
                   CopyFileData(in.get(), fd);
        };
        if (!ReplaceFileWith(sending, 0600, oldAndAdded)) return false;
    } else if (::ftruncate(out.get(), move.length) != 0 || ::lseek(out.get(), 0, SEEK_END) < 0 ||
               !CopyFileData(in.get(), out.get()) || ::fsync(out.get()) != 0 || !out.Close()) {
        return false;
    }
    if (step) step("appended");
    if (::unlink(move.path.c_str()) != 0) return false;
    SyncFolderOf(sending);
    return true;
}

[[noreturn]] void CannotRead(const std::string& path) {
    throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
}

}  // namespace

FileLock::FileLock(const std::string& lockPath) {
    const auto refuse = [&lockPath](const std::string& why) {
        throw std::runtime_error("Cannot lock " + lockPath + ": " + why);
    };
    // Private like the backups: DirTrsn may name a folder other users share.
    std::string why;
    fd_.Reset(OpenOwnFile(lockPath, O_RDWR | O_CREAT, why));
    if (fd_.get() < 0) {
        // Only a lock file that cannot be made at all goes without a lock.
        struct stat st {};
        if (::lstat(lockPath.c_str(), &st) == 0 && !Unusable(st).empty()) refuse(Unusable(st));
        return;
    }
    // Tried again and again rather than waited for: a holder that never lets
    // go (another user's process in a shared folder) must not stop a punch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            fd_.Reset();
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            refuse("held by another process for more than " + std::to_string(kLockWaitMs / 1000) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string SendingFilePath(const std::string& pathTrsn) { return pathTrsn + ".sending"; }

std::vector<std::string> TrsnFamily(const std::string& pathTrsn) {
    return {pathTrsn, SendingFilePath(pathTrsn), pathTrsn + ".lock", pathTrsn + ".sending.lock"};
}

bool AppendTrsn(const std::string& pathTrsn, std::string_view line, std::string* problem) {
    std::string why;
    const auto failed = [&](const std::string& text) {
        if (problem) *problem = text;
        return false;
    };
    std::optional<TrsnLock> lock;
    try {
        lock.emplace(pathTrsn);
    } catch (const std::runtime_error& error) {
        return failed(error.what());
    }
    if (!IsFileWritable(pathTrsn)) return failed("not a writable file");
    // Never through a link, never into another user's file; a FIFO or a
    // folder that takes the file's place meanwhile is refused too.
    struct stat st {};
    UniqueFd fd(OpenOwnFile(pathTrsn, O_WRONLY | O_APPEND, why, &st));
    if (fd.get() < 0) return failed(why);
    // A file an earlier version made with the umask's mode becomes private.
    if ((st.st_mode & 077) != 0) ::fchmod(fd.get(), st.st_mode & 0700);
    std::string record(line);
    record += "\r\n";
    bool ok = WriteAll(fd.get(), record) && ::fsync(fd.get()) == 0;
    if (!ok) why = std::strerror(errno);
    if (!ok && ::ftruncate(fd.get(), st.st_size) == 0) {
        // Cut back to the length before the append (we hold the lock, so no
        // one else appended): no fragment is left for the next line to join.
        ::fsync(fd.get());
    }
    if (!fd.Close() && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    return ok || failed(why);
}

namespace {

// dirTrsn + "/backup", made (0700) when missing; "" when no folder is there.
std::string BackupFolder(const std::string& dirTrsn) {
    std::string folder = dirTrsn + "/backup";
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return folder;
}

}  // namespace

bool CanBackUpAs(const std::string& dirTrsn, const std::string& name) {
    const std::string folder = BackupFolder(dirTrsn);
    struct stat st {};
    return !folder.empty() && ::lstat((folder + "/" + name).c_str(), &st) != 0 && errno == ENOENT;
}

bool BackupTrsnFile(const std::string& dirTrsn, const std::string& pathTrsn, const std::string& name) {
    const std::string folder = BackupFolder(dirTrsn);
    if (folder.empty()) return false;
    const std::string sending = SendingFilePath(pathTrsn);
    const std::string backup = folder + "/" + name;
    std::string why;
    struct stat st {};
    UniqueFd fd(OpenOwnFile(sending, O_RDONLY, why, &st));
    if (fd.get() < 0) return false;
    // Private like every backup, whatever mode an older version gave the file.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), st.st_mode & 0700) != 0) return false;
    if (::link(sending.c_str(), backup.c_str()) != 0) {
        // A folder on another file system, or on one without links: a copy.
        const bool noLink = errno == EXDEV || errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP;
        return noLink && CopyFileNoReplace(sending, backup);
    }
    // The new name must be the file checked above (not one put in its place
    // meanwhile), with its lines on disk (every punch's line already is).
    struct stat linked {};
    if (::lstat(backup.c_str(), &linked) != 0 || linked.st_dev != st.st_dev || linked.st_ino != st.st_ino ||
        ::fsync(fd.get()) != 0) {
        ::unlink(backup.c_str());  // the name was made here
        return false;
    }
    SyncFolderOf(backup);
    return true;
}

bool SettleSendingFile(const std::string& pathTrsn) {
    const std::string sending = SendingFilePath(pathTrsn);
    const std::optional<HalfMove> move = FindHalfMove(sending);
    return !move || FinishMove(sending, *move, {});
}

bool MoveTrsnToSending(const std::string& pathTrsn, const StepHook& step) {
    const std::string sending = SendingFilePath(pathTrsn);
    const auto fail = [&sending](const std::string& what) {
        throw std::runtime_error(what + " " + sending + ": " + std::strerror(errno));
    };
    if (!SettleSendingFile(pathTrsn)) fail("Cannot finish the move into");
    // What goes out must be this user's own lines: not a link's target, not
    // a file that another user put in a shared folder.
    const bool sendingPresent = OwnFilePresent(sending, "Cannot send");
    if (!OwnFilePresent(pathTrsn, "Cannot send")) return sendingPresent;
    struct stat st {};
    if (!sendingPresent) {
        if (::rename(pathTrsn.c_str(), sending.c_str()) != 0) fail("Cannot move the punches to");
        SyncFolderOf(sending);
        return true;
    }
    if (::stat(sending.c_str(), &st) != 0) fail("Cannot move the punches to");
    // The length in the name says where the added lines begin, so a move that
    // a kill interrupted can be finished without doubling any line.
    const HalfMove move{sending + kAddMark + std::to_string(st.st_size), st.st_size};
    if (::rename(pathTrsn.c_str(), move.path.c_str()) != 0) fail("Cannot move the punches to");
    SyncFolderOf(sending);
    if (step) step("renamed");
    if (!FinishMove(sending, move, step)) fail("Cannot move the punches to");
    return true;
}

bool HasUndeliveredTrsn(const std::string& pathTrsn) {
    return IsFilePresent(pathTrsn) || IsFilePresent(SendingFilePath(pathTrsn));
}

std::vector<UniqueFd> OpenUndeliveredTrsn(const std::string& pathTrsn) {
    const std::string sending = SendingFilePath(pathTrsn);
    if (!SettleSendingFile(pathTrsn)) CannotRead(sending);
    std::vector<UniqueFd> fds;
    for (const std::string& path : {sending, pathTrsn}) {
        std::string why;
        UniqueFd fd(OpenOwnFile(path, O_RDONLY, why));
        if (fd.get() >= 0) {
            fds.push_back(std::move(fd));
        } else if (errno != ENOENT) {
            throw std::runtime_error("Cannot read " + path + ": " + why);
        }
    }
    return fds;
}

bool CopyTrsnForViewing(const std::string& pathTrsn, const std::string& copyPath) {
    ::unlink(copyPath.c_str());
    std::optional<TrsnLock> lock;  // never a line half appended, never a move half done
    std::vector<UniqueFd> sources;
    try {
        lock.emplace(pathTrsn);
        sources = OpenUndeliveredTrsn(pathTrsn);
    } catch (const std::runtime_error&) {
        return false;
    }
    UniqueFd out(sources.empty() ? -1 : ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    const bool made = out.get() >= 0;
    bool ok = made;
    for (const UniqueFd& fd : sources) ok = ok && CopyFileData(fd.get(), out.get());
    ok = out.Close() && ok;
    if (made && !ok) ::unlink(copyPath.c_str());  // a torn copy is no copy; we made it, so it goes
    return ok;
}
