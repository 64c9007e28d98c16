#pragma once
// One terminal per user: a Unix socket in the abstract namespace, bound for
// the life of the object, named for the user and the per-user data folder
// ("quorvel-terminal-<uid>-<hash of the folder path>"). No file operation can
// remove or block it, and the system frees it when the process ends, however
// it ends. (Abstract names belong to a network namespace: a terminal inside
// another one, a sandbox say, is not seen.)
#include <string>

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& dataDir);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process holds the lock, or when the check could not
    // be made at all (then Problem() says why): the safer case, as a second
    // terminal of one user is what the rule prevents.
    bool HeldByAnother() const { return heldByAnother_; }
    // Why the check could not be made; empty when it was made.
    const std::string& Problem() const { return problem_; }

    // Lets the next start open its terminal (at the end, before the slower
    // work of shutting down).
    void Release();

private:
    int fd_ = -1;
    bool heldByAnother_ = true;
    std::string problem_;
};
