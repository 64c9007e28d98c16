#pragma once
// Another account on the same PC, as a test needs it: files that belong to it
// (chowned to its uid, which needs root) and code run as it in a child
// process. Tests run as root in CI; run as anyone else they are already "the
// other user" for what root alone could bypass.
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t kOtherUid = 65534;  // "nobody"; no account entry is needed
inline constexpr gid_t kOtherGid = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Gives the file, folder or link (not what a link names) to the other user;
// false when that cannot be done (not root).
inline bool GiveToOtherUser(const std::string& path) { return ::lchown(path.c_str(), kOtherUid, kOtherGid) == 0; }

// In a child process: drops root's rights for the other user's (as anyone
// else, stays as it is). False when that failed.
inline bool BecomeOtherUser() {
    return !RunningAsRoot() || (::setgroups(0, nullptr) == 0 && ::setresgid(kOtherGid, kOtherGid, kOtherGid) == 0 &&
                                ::setresuid(kOtherUid, kOtherUid, kOtherUid) == 0);
}

// Runs `body` in a child process that has dropped to the other user (when
// root; otherwise as this user) and answers its result, or -1 when the
// child did not end normally. Nothing of the child's comes back but that.
inline int RunAsOtherUser(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(BecomeOtherUser() ? body() : 126);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
