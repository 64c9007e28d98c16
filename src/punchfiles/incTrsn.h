#pragma once
// The transactions file: one punch line per line, CR LF, appended durably.
#include <string>
#include <string_view>

// Exclusive lock over the transactions file, held while a line is appended
// and for a whole FTP sending. It locks a separate file beside the
// transactions file (its path + ".lock") that is never deleted, so a process
// waiting for it can never end up appending into a file the sending deleted.
// When the lock file cannot be made (no right to create files in the folder),
// no lock is held: the sending cannot delete the file there either.
class TrsnLock {
public:
    explicit TrsnLock(const std::string& pathTrsn);
    ~TrsnLock();
    TrsnLock(const TrsnLock&) = delete;
    TrsnLock& operator=(const TrsnLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Appends the line and CR LF to the file at pathTrsn (created when missing).
// True only once the line is on stable storage. On a failed write or fsync
// (a full disk) the file is cut back to its length before the call.
bool AppendTrsn(const std::string& pathTrsn, std::string_view line);

// Copies the transactions file into dirTrsn + "/backup" as `name`, creating
// only that last folder level (0700; the copy 0600). Never overwrites an
// existing backup.
bool BackupTrsnFile(const std::string& dirTrsn, const std::string& pathTrsn, const std::string& name);

// The copy that Timbrature > Apri shows: removes copyPath, then copies the
// transactions file there (0600) without replacing anything. True when
// copied; on false, whatever is at copyPath is not the copy.
bool CopyTrsnForViewing(const std::string& pathTrsn, const std::string& copyPath);
