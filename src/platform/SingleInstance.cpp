#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// FNV-1a: the name keeps a fixed length whatever the folder's path.
std::uint64_t Hash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& dataDir) {
    char name[80];
    std::snprintf(name, sizeof name, "quorvel-terminal-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(Hash(dataDir)));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, std::strlen(name));  // a leading NUL: the abstract namespace
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(name));

    // Close-on-exec: a helper program started later must not keep the lock.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        problem_ = std::string("cannot make the terminal lock: ") + std::strerror(errno);
        return;
    }
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        heldByAnother_ = false;
        return;
    }
    if (errno != EADDRINUSE) problem_ = std::string("cannot take the terminal lock: ") + std::strerror(errno);
    Release();
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void SingleInstanceLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
