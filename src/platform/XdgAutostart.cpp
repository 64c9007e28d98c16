#include "platform/XdgAutostart.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"

namespace {

// Characters that oblige the desktop-entry rules to quote an argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string EntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + std::string(kAppTitle) + "\n"
           "Exec=" + DesktopExecValue(programPath) + "\n";
}

// The whole file, or nothing when it cannot be read (a folder included).
std::string ReadSmallFile(const std::string& path) {
    std::string bytes;
    return ReadRegularFile(path, bytes) == ReadResult::Read ? bytes : std::string();
}

}  // namespace

std::string DesktopExecValue(const std::string& programPath) {
    std::string arg;
    if (programPath.find_first_of(kReserved) == std::string::npos) {
        arg = programPath;
    } else {
        arg = "\"";
        for (char c : programPath) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
            arg += c;
        }
        arg += '"';
    }
    // Then the escapes of every string value, and "%%" for a literal "%"
    // (a lone "%" would start a field code).
    std::string value;
    for (char c : arg) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            case '%': value += "%%"; break;
            default: value += c;
        }
    }
    return value;
}

XdgAutostart::XdgAutostart(std::string folder, std::string programPath)
    : folder_(std::move(folder)), entry_(folder_ + "/" + kAppTitle + ".desktop"), programPath_(std::move(programPath)) {}

void XdgAutostart::Set(bool enabled) const {
    if (!enabled) {
        ::unlink(entry_.c_str());
        return;
    }
    const std::string text = EntryText(programPath_);
    if (ReadSmallFile(entry_) == text) return;  // a showing of the main window costs no write
    if (!MakeFolders(folder_)) throw std::runtime_error("Failed to create key " + folder_);
    if (!ReplaceFileAtomically(entry_, text, 0644)) throw std::runtime_error("Failed to set data for '" + entry_ + "'");
}

bool XdgAutostart::HasEntry() const {
    const std::string text = ReadSmallFile(entry_);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with("Exec=") && line.find_first_not_of(" \t\r", 5) != std::string_view::npos) return true;
        start = end + 1;
    }
    return false;
}
