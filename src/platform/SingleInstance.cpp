#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The real uid on the "Uid:" line of /proc/<pid>/status (readable whatever
// the process's dumpable flag, which decides the owner of /proc/<pid>); -1
// when it cannot be read.
long RealUidOf(const std::string& procRoot, long pid) {
    std::ifstream status(procRoot + "/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        long uid = -1;
        return fields >> uid ? uid : -1;
    }
    return -1;
}

}  // namespace

long FlockHolderUid(dev_t device, ino_t inode, const std::string& procRoot) {
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:131077 0 EOF"; waiters' lines
    // carry "->" after the number and hold nothing. Some file systems (btrfs
    // subvolumes) show another device there than stat does: a line with the
    // inode alone counts when none has both.
    std::ifstream locks(procRoot + "/locks");
    char devicePart[32];
    std::snprintf(devicePart, sizeof devicePart, "%02x:%02x:", major(device), minor(device));
    const std::string inodeEnd = ":" + std::to_string(inode);
    long found = 0;  // 0: none yet (a holder's pid is never 0 in this PID namespace)
    bool exact = false;
    std::string line;
    while (!exact && std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
        if (kind != "FLOCK" || file.size() <= inodeEnd.size() || !file.ends_with(inodeEnd)) continue;
        exact = file == devicePart + std::to_string(inode);
        if (exact || found == 0) found = pid > 0 ? pid : -2;  // -2: a process this namespace does not see
    }
    if (found == 0) return -1;
    if (found < 0) return -2;
    const long uid = RealUidOf(procRoot, found);
    return uid >= 0 ? uid : -2;
}

SingleInstanceLock::SingleInstanceLock(const std::string& dataDir) {
    // Close-on-exec: a helper program started later must not keep the lock.
    fd_ = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        problem_ = "cannot open the terminal lock " + dataDir + ": " + std::strerror(errno);
        Release();
        return;
    }
    // A holder that ends between the two looks is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            heldByAnother_ = false;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            problem_ = "cannot take the terminal lock " + dataDir + ": " + std::strerror(errno);
            break;
        }
        const long holder = FlockHolderUid(st.st_dev, st.st_ino);
        if (holder == -1) continue;
        if (holder == static_cast<long>(::getuid())) break;  // this user's terminal
        // Only a user who may open the folder can hold it; whoever that is,
        // they do not keep this user's terminal from opening.
        heldByAnother_ = false;
        heldByOtherUser_ = true;
        problem_ = "the terminal lock of " + dataDir + " is held by " +
                   (holder >= 0 ? "the user with uid " + std::to_string(holder) : std::string("a hidden process")) +
                   " (the folder lets other users open it); the terminal opens all the same";
        break;
    }
    Release();
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void SingleInstanceLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
