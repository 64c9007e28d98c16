#pragma once
// One terminal per user: an advisory lock (flock) on a file in the per-user
// data folder, held for the life of the object. The file is never deleted,
// so every process locks the same file.
#include <string>

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& lockPath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True only when another process holds the lock. A lock file that cannot
    // be opened counts as free: the terminal must still start.
    bool HeldByAnother() const { return heldByAnother_; }

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
};
