#include "common/PrivateTempFolder.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Removes the folder `name` in `parent` with its files, when it is a folder
// (not a link) owned by this user. No one else can add to a folder of ours
// that is 0700, and in the sticky temporary folder no one else can rename it.
void RemoveOwnFolderAt(int parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view n = entry->d_name;
        if (n != "." && n != "..") entries.emplace_back(n);
    }
    for (const std::string& entry : entries) ::unlinkat(fd, entry.c_str(), 0);
    ::closedir(dir);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

std::string MakePrivateTempFolder(std::string_view prefix) {
    std::string path = GetTempDirectory();
    path.append(prefix);
    path += "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) return {};  // made 0700
    return path;
}

void RemovePrivateTempFolder(const std::string& path) {
    const PathParts parts = SplitPath(path);
    const int fd = ::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RemoveOwnFolderAt(fd, parts.name);
    ::close(fd);
}

void RemovePrivateTempFolders(std::string_view prefix) {
    DIR* dir = ::opendir(GetTempDirectory().c_str());
    if (dir == nullptr) return;
    std::vector<std::string> made;
    while (const dirent* entry = ::readdir(dir))
        if (IsMkTempName(entry->d_name, prefix)) made.emplace_back(entry->d_name);
    for (const std::string& name : made) RemoveOwnFolderAt(::dirfd(dir), name);
    ::closedir(dir);
}
