#include "punchfiles/incTrsn.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/incDirFile.h"

TrsnLock::TrsnLock(const std::string& pathTrsn) {
    // Private like the backups: DirTrsn may name a folder other users share.
    fd_ = ::open((pathTrsn + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

TrsnLock::~TrsnLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool AppendTrsn(const std::string& pathTrsn, std::string_view line) {
    TrsnLock lock(pathTrsn);
    if (!IsFileWritable(pathTrsn)) return false;
    // Should a FIFO or a folder take the file's place meanwhile, it is refused.
    struct stat st {};
    const int fd = OpenRegularFile(pathTrsn, O_WRONLY | O_APPEND, &st);
    if (fd < 0) return false;
    std::string record(line);
    record += "\r\n";
    const bool ok = WriteAll(fd, record) && ::fsync(fd) == 0;
    if (!ok && ::ftruncate(fd, st.st_size) == 0) {
        // Cut back to the length before the append (we hold the lock, so no
        // one else appended): no fragment is left for the next line to join.
        ::fsync(fd);
    }
    return (::close(fd) == 0) && ok;
}

bool BackupTrsnFile(const std::string& dirTrsn, const std::string& pathTrsn, const std::string& name) {
    const std::string folder = dirTrsn + "/backup";
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;

    return CopyFileNoReplace(pathTrsn, folder + "/" + name);
}

bool CopyTrsnForViewing(const std::string& pathTrsn, const std::string& copyPath) {
    TrsnLock lock(pathTrsn);  // never a line half appended
    ::unlink(copyPath.c_str());
    return CopyFileNoReplace(pathTrsn, copyPath);
}
