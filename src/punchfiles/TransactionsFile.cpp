#include "punchfiles/TransactionsFile.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kAddMark = ".add-";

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
    UniqueFd in(OpenRegularFile(move.path, O_RDONLY));
    if (in.get() < 0) return false;
    struct stat st {};
    if (::stat(sending.c_str(), &st) != 0 && errno == ENOENT) {
        // No sending file to add to (it cannot have been sent with a move
        // pending): the added lines are all there is.
        if (::rename(move.path.c_str(), sending.c_str()) != 0) return false;
        SyncFolderOf(sending);
        return true;
    }
    UniqueFd out(OpenRegularFile(sending, O_WRONLY));
    if (out.get() < 0 || ::ftruncate(out.get(), move.length) != 0 || ::lseek(out.get(), 0, SEEK_END) < 0 ||
        !CopyFileData(in.get(), out.get()) || ::fsync(out.get()) != 0 || !out.Close())
        return false;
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
    // Private like the backups: DirTrsn may name a folder other users share.
    fd_.Reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    while (fd_.get() >= 0 && ::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) fd_.Reset();
    }
}

std::string SendingFilePath(const std::string& pathTrsn) { return pathTrsn + ".sending"; }

std::vector<std::string> TrsnFamily(const std::string& pathTrsn) {
    return {pathTrsn, SendingFilePath(pathTrsn), pathTrsn + ".lock", pathTrsn + ".sending.lock"};
}

bool AppendTrsn(const std::string& pathTrsn, std::string_view line) {
    TrsnLock lock(pathTrsn);
    if (!IsFileWritable(pathTrsn)) return false;
    // Should a FIFO or a folder take the file's place meanwhile, it is refused.
    struct stat st {};
    UniqueFd fd(OpenRegularFile(pathTrsn, O_WRONLY | O_APPEND, &st));
    if (fd.get() < 0) return false;
    std::string record(line);
    record += "\r\n";
    const bool ok = WriteAll(fd.get(), record) && ::fsync(fd.get()) == 0;
    if (!ok && ::ftruncate(fd.get(), st.st_size) == 0) {
        // Cut back to the length before the append (we hold the lock, so no
        // one else appended): no fragment is left for the next line to join.
        ::fsync(fd.get());
    }
    return fd.Close() && ok;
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

bool BackupTrsnFile(const std::string& dirTrsn, const std::string& source, const std::string& name) {
    const std::string folder = BackupFolder(dirTrsn);
    return !folder.empty() && CopyFileNoReplace(source, folder + "/" + name);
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
    struct stat st {};
    if (!IsFilePresent(pathTrsn)) return IsFilePresent(sending);
    if (::stat(sending.c_str(), &st) != 0) {
        if (errno != ENOENT || ::rename(pathTrsn.c_str(), sending.c_str()) != 0) fail("Cannot move the punches to");
        SyncFolderOf(sending);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        fail("Cannot move the punches to");
    }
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
        UniqueFd fd(OpenRegularFile(path, O_RDONLY));
        if (fd.get() >= 0) {
            fds.push_back(std::move(fd));
        } else if (errno != ENOENT) {
            if (errno == EINVAL) throw std::runtime_error("Cannot read " + path + ": not a file");
            CannotRead(path);
        }
    }
    return fds;
}

bool CopyTrsnForViewing(const std::string& pathTrsn, const std::string& copyPath) {
    TrsnLock lock(pathTrsn);  // never a line half appended, never a move half done
    ::unlink(copyPath.c_str());
    std::vector<UniqueFd> sources;
    try {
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
