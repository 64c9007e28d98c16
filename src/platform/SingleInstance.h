#pragma once
// One terminal per user and data folder: an exclusive flock on the data
// folder itself, held for the life of the object. The lock belongs to the
// folder (its device and inode), so a folder reached through a link is the
// same folder; no file in it can be deleted, replaced or made unopenable to
// lift it; the system frees it when the process ends, however it ends; and
// it has no name, so nothing of it shows in /proc/net/unix. Another user
// can take it only when the folder lets them open it (made 0755 by hand):
// the holder is then looked up (/proc/locks, the holder's Uid), and a lock
// another user holds does not count: the terminal opens all the same.
#include <string>
#include <sys/types.h>

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& dataDir);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process of this user holds the lock, or when the
    // check could not be made at all (then Problem() says why): the safer
    // case, as a second terminal of one user is what the rule prevents.
    bool HeldByAnother() const { return heldByAnother_; }
    // True when a process of another user holds the lock; HeldByAnother()
    // is then false and Problem() names the folder and the holder.
    bool HeldByOtherUser() const { return heldByOtherUser_; }
    // Why the check could not be made, or who else holds the lock; empty
    // when this object holds it or this user's terminal does.
    const std::string& Problem() const { return problem_; }

    // Lets the next start open its terminal (at the end, before the slower
    // work of shutting down).
    void Release();

private:
    int fd_ = -1;
    bool heldByAnother_ = true;
    bool heldByOtherUser_ = false;
    std::string problem_;
};

// The real user id of the process holding an flock on the file with this
// device and inode, as /proc/locks and /proc/<pid>/status show it: -1 when
// no holder is listed, -2 when one is listed but its process cannot be seen
// (hidden from this user, or in another PID namespace). `procRoot` is "/proc"
// but for tests.
long FlockHolderUid(dev_t device, ino_t inode, const std::string& procRoot = "/proc");
