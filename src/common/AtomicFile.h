#pragma once
// Whole-file replacement that a crash cannot tear: the new content goes to a
// temporary file in the same folder, reaches the disk (fsync), and is renamed
// over the old file. Readers see the old file or the new one, never half.
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// Replaces (or creates) the file with `bytes`. An existing file keeps its
// permission bits; a new one gets `newFileMode`. False on any failure, and
// the old file is then untouched. The temporary file is ".<name>.XXXXXX" in
// the same folder, locked (flock) until it has been renamed. Where the file
// system allows, it is written unnamed (O_TMPFILE) and gets that name only
// once on disk: a writer killed meanwhile leaves nothing behind.
// The folder holding `path` ("." for a bare name, "/" at the root) and the
// name in it.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

// Makes a rename or a removal in the folder holding `path` reach the disk.
void SyncFolderOf(const std::string& path);

// True when `entry` is `prefix` followed by the six letters or digits that
// mkstemp and mkdtemp put in place of XXXXXX.
bool IsMkTempName(std::string_view entry, std::string_view prefix);

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode = 0644);

// As above, with what `write` puts into the temporary file (its descriptor)
// as the new content; false when `write` answers false.
bool ReplaceFileWith(const std::string& path, mode_t newFileMode, const std::function<bool(int fd)>& write);

// As above, with a copy of the regular file `source` as the new content.
bool ReplaceFileWithCopy(const std::string& path, const std::string& source, mode_t newFileMode = 0644);

// Copies the regular file `source` to `target`, which must not exist yet
// (O_EXCL: an existing file or a link there is left alone and gives false).
// The copy is private (0600): copies of punches may sit in a shared folder.
// True once the copy is on disk; a copy that fails half-way is removed.
bool CopyFileNoReplace(const std::string& source, const std::string& target);

// Removes the temporary files that interrupted replacements of `path` left in
// its folder: regular files named ".<name>.XXXXXX" (six letters or digits),
// owned by this user and not locked by a replacement still running.
void RemoveStaleTemporaries(const std::string& path);

// Opens `path` with `flags` (O_NONBLOCK and O_CLOEXEC added) only when it is a
// regular file, or, with O_CREAT, missing: a folder, FIFO or device at the
// path is never opened (a FIFO would block), and one put there between the
// check and the open is refused after it. The descriptor, with its stat in
// `st` when given; -1 with errno set (EINVAL: not a regular file).
int OpenRegularFile(const std::string& path, int flags, struct stat* st = nullptr);

// Reads the whole regular file at `path` into `bytes`.
enum class ReadResult { Read, Missing, Unreadable };
ReadResult ReadRegularFile(const std::string& path, std::string& bytes);

// Writes all of `bytes` to a descriptor, retrying short writes.
bool WriteAll(int fd, std::string_view bytes);
// Copies what is left to read from `in` to `out`.
bool CopyFileData(int in, int out);
