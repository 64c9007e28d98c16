#include "config/IniFile.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/incString.h"
#include "config/StrToInt.h"

namespace {

// One line of the file: its bytes without the line end, and the line end
// itself ("\r\n", "\n" or "" for a last line without one).
struct Line {
    std::string text;
    std::string eol;
};

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name;   // section name or key
    std::string value;  // entry value
};

std::string Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return std::string(text.substr(begin, end - begin));
}

Parsed Parse(const Line& line) {
    // A line's text ends at its first CR.
    std::string_view raw(line.text);
    raw = raw.substr(0, raw.find('\r'));
    const std::string text = Trim(raw);
    Parsed p;
    if (text.empty() || text[0] == ';' || text[0] == '#') return p;
    if (text[0] == '[') {
        p.kind = Kind::Section;
        p.name = Trim(std::string_view(text).substr(1, text.find(']') - 1));
        return p;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return p;
    p.kind = Kind::Entry;
    p.name = Trim(std::string_view(text).substr(0, eq));
    p.value = Trim(std::string_view(text).substr(eq + 1));
    return p;
}

std::vector<Line> SplitLines(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos) {
            lines.push_back({bytes.substr(pos), ""});
            break;
        }
        std::size_t end = lf;
        if (end > pos && bytes[end - 1] == '\r') --end;
        lines.push_back({bytes.substr(pos, end - pos), bytes.substr(end, lf + 1 - end)});
        pos = lf + 1;
    }
    return lines;
}

// Reads the whole file. False with errno set when it cannot be opened or read.
bool ReadAll(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

std::vector<Line> LoadLines(const std::string& path) {
    std::string bytes;
    if (!ReadAll(path, bytes)) return {};
    return SplitLines(bytes);
}

[[noreturn]] void WriteFailed(const std::string& path) {
    throw std::runtime_error("Unable to write to " + path);
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

bool IniFile::FindEntry(const std::string& section, const std::string& key, std::string& value) const {
    bool inSection = false;
    for (const Line& line : LoadLines(path_)) {
        const Parsed p = Parse(line);
        if (p.kind == Kind::Section) {
            if (inSection) return false;  // only the first matching section counts
            inSection = SameText(p.name, section);
        } else if (inSection && p.kind == Kind::Entry && SameText(p.name, key)) {
            value = p.value;
            return true;
        }
    }
    return false;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::string value;
    if (!FindEntry(section, key, value)) value = def;
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    struct stat st {};
    const bool existed = ::stat(path_.c_str(), &st) == 0;
    if (existed && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) WriteFailed(path_);
    if (!existed && errno != ENOENT) WriteFailed(path_);

    std::vector<Line> lines;
    if (existed) {
        std::string bytes;
        if (!ReadAll(path_, bytes)) WriteFailed(path_);
        lines = SplitLines(bytes);
    }

    // Locate the first matching section: its header line and the line after
    // its last non-blank line.
    std::size_t header = lines.size(), insertAt = lines.size();
    bool replaced = false;
    for (std::size_t i = 0; i < lines.size() && !replaced; ++i) {
        const Parsed p = Parse(lines[i]);
        if (p.kind == Kind::Section) {
            if (header != lines.size()) break;
            if (SameText(p.name, section)) {
                header = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (header == lines.size()) continue;
        if (p.kind == Kind::Entry && SameText(p.name, key)) {
            std::string& text = lines[i].text;
            text = text.substr(0, text.find('=') + 1) + value;
            replaced = true;
        } else if (!Trim(lines[i].text).empty()) {
            insertAt = i + 1;
        }
    }

    if (!replaced) {
        std::vector<Line> added;
        if (header == lines.size()) added.push_back({"[" + section + "]", "\r\n"});
        added.push_back({key + "=" + value, "\r\n"});
        if (insertAt > 0 && lines[insertAt - 1].eol.empty()) lines[insertAt - 1].eol = "\r\n";
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
    }

    std::string bytes;
    for (const Line& line : lines) bytes += line.text + line.eol;
    if (!ReplaceFileAtomically(path_, bytes, 0600)) WriteFailed(path_);
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    std::string text = ReadString(section, key, "");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
    return TryStrToInt(text).value_or(def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Line& line : LoadLines(path_)) {
        const Parsed p = Parse(line);
        if (p.kind != Kind::Section) continue;
        bool seen = false;
        for (const std::string& name : names) seen = seen || SameText(name, p.name);
        if (!seen) names.push_back(p.name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSectionKeys(const std::string& section) const {
    std::vector<std::string> keys;
    bool inSection = false;
    for (const Line& line : LoadLines(path_)) {
        const Parsed p = Parse(line);
        if (p.kind == Kind::Section) {
            if (inSection) break;
            inSection = SameText(p.name, section);
        } else if (inSection && p.kind == Kind::Entry) {
            bool seen = false;
            for (const std::string& name : keys) seen = seen || SameText(name, p.name);
            if (!seen) keys.push_back(p.name);
        }
    }
    return keys;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::string ignored;
    return FindEntry(section, key, ignored);
}
