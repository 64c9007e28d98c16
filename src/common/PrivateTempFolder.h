#pragma once
// Files the terminal writes outside its data folder (the viewing copy of
// Apri, the export's working copy) never take a fixed name in the shared
// temporary folder, where any user could read them, or put a file or a link
// there first. They go into a fresh folder of this user's own, made by
// mkdtemp under the temporary folder, that no one else can enter (0700);
// the files in it are made 0600.
#include <string>
#include <string_view>

// The prefixes of the two kinds of folder.
inline constexpr std::string_view kViewingFolderPrefix = "quorvel-view-";
inline constexpr std::string_view kExportFolderPrefix = "quorvel-export-";

// A new folder GetTempDirectory() + prefix + six random characters, mode
// 0700; its path without a final "/", or "" when none can be made.
std::string MakePrivateTempFolder(std::string_view prefix);

// Removes the folder and the files in it, when it is a folder of this user
// (never a link). Anything else at the path is left alone.
void RemovePrivateTempFolder(const std::string& path);

// Removes every folder that MakePrivateTempFolder(prefix) made for this user
// earlier, in this run or an earlier one: entries of the temporary folder
// named prefix + six letters or digits that are folders owned by this user.
// Other users' folders, links and other names are left alone.
void RemovePrivateTempFolders(std::string_view prefix);

// A private folder for the length of a scope; removed with its files at the
// end. path() is "" when it could not be made.
class ScopedPrivateTempFolder {
public:
    explicit ScopedPrivateTempFolder(std::string_view prefix) : path_(MakePrivateTempFolder(prefix)) {}
    ~ScopedPrivateTempFolder() {
        if (!path_.empty()) RemovePrivateTempFolder(path_);
    }
    ScopedPrivateTempFolder(const ScopedPrivateTempFolder&) = delete;
    ScopedPrivateTempFolder& operator=(const ScopedPrivateTempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
