#pragma once
// File and folder helpers. None of them shows a message or throws: every
// failure comes back as a result.
#include <string>

// Creates every missing level of a folder path, private to the user (0700);
// true when the path is a folder afterwards.
bool MakeFolders(const std::string& path);

// The full path of the running program (/proc/self/exe), or "" when unknown.
std::string RunningProgramPath();

// The system temporary folder ($TMPDIR or /tmp), always ending with "/".
std::string GetTempDirectory();

// Creates (or empties) the file and closes it; false on any error. Meant for
// paths where no file exists yet (IsFileWritable never empties a file).
bool CanCreateFile(const std::string& path);

// True when a regular file (not a folder) exists at the path.
bool IsFilePresent(const std::string& path);

// True when a regular file exists at the path, or could be created (it then
// stays, empty), and its owner write bit is set; for a user other than root
// the system must also grant write access. A missing file is made (0600)
// with an exclusive create, so a file that another process creates and fills
// meanwhile is never emptied. An existing file is never opened; a folder,
// FIFO or device at the path gives false.
bool IsFileWritable(const std::string& path);

// The per-user data folder ($XDG_DATA_HOME or ~/.local/share, + "/Quorvel"),
// created when missing, without a final "/". A relative $XDG_DATA_HOME is
// ignored, as the XDG base-directory rules ask.
std::string GetUserDataDir();
// The same folder's path, nothing created (for tools that only read).
std::string UserDataDirPath();

// The per-user configuration folder ($XDG_CONFIG_HOME or ~/.config; a relative
// value is ignored), without a final "/". Not created.
std::string GetUserConfigDir();

// The application title; it is also the name of the per-user data folder.
inline constexpr const char* kAppTitle = "Quorvel";
