#pragma once
// The start-with-session entry: an XDG autostart desktop entry
// ("Quorvel.desktop") whose Exec line starts the program.
#include <string>

class XdgAutostart {
public:
    // folder: the autostart folder, normally GetUserConfigDir() + "/autostart";
    // programPath: the full path of the running program.
    XdgAutostart(std::string folder, std::string programPath);

    // true: creates the folder when missing and writes the entry atomically,
    // unless it already holds exactly that. Throws std::runtime_error
    // "Failed to create key <folder>" when the folder cannot be created, and
    // "Failed to set data for '<entry file>'" when the entry cannot be written.
    // false: removes the entry; silent when there is none or it cannot go.
    void Set(bool enabled) const;

    // True when the entry exists and its Exec line is not empty.
    bool HasEntry() const;


private:
    std::string folder_;
    std::string entry_;
    std::string programPath_;
};

// The Exec value that starts `programPath` with no argument, quoted and
// escaped by the desktop-entry rules when it needs to be.
std::string DesktopExecValue(const std::string& programPath);
