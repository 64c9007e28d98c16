#include "config/IniFile.h"

#include "common/AtomicFile.h"
#include "common/TextHelpers.h"
#include "common/Windows1252.h"
#include "config/StrToInt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// One line of the file as offsets into its bytes: the text [begin, end) and
// the line end [end, next), empty for a last line without one.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

enum class Kind { Other, Section, Entry };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // section name or key
    std::string_view value;  // entry value
};

// The blanks of the Windows profile functions: the C white space and the DOS
// end-of-file byte.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

Parsed Parse(std::string_view line) {
    const std::string_view text = Trim(line);
    Parsed p;
    // ";" starts a comment for the Windows functions too. A "#" line is an
    // entry named "#..." for them and a comment here: the lookups agree, since
    // no key of ours begins with "#".
    if (text.empty() || text[0] == ';' || text[0] == '#') return p;
    if (text[0] == '[') {
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos) {
            p.kind = Kind::Section;
            p.name = Trim(text.substr(1, close - 1));
            return p;
        }
        // "[name" without "]" is no header: an ordinary line of the current section.
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = Kind::Entry;
    p.name = Trim(text.substr(0, eq));
    p.value = Trim(text.substr(eq + 1));
    return p;
}

// Lines end with CR LF, LF or CR. A byte-order mark at the start belongs to no line.
std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t pos = bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    // The next CR and the next LF, each found again (memchr) once passed.
    std::size_t cr = bytes.find('\r', pos), lf = bytes.find('\n', pos);
    while (pos < bytes.size()) {
        if (cr < pos) cr = bytes.find('\r', pos);
        if (lf < pos) lf = bytes.find('\n', pos);
        const std::size_t end = std::min(cr, lf);
        if (end == std::string_view::npos) {
            lines.push_back({pos, bytes.size(), bytes.size()});
            break;
        }
        std::size_t next = end + 1;
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

std::string_view TextOf(std::string_view bytes, const Line& line) {
    return bytes.substr(line.begin, line.end - line.begin);
}

// One pair of matching quotes around the whole value is not part of it.
std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void WriteFailed(const std::string& path) {
    throw std::runtime_error("Unable to write to " + path);
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::IniFile(IniFile&& other) noexcept
    : path_(std::move(other.path_)),
      content_(std::move(other.content_)),
      unreadable_(other.unreadable_),
      utf16_(other.utf16_),
      utf16Exact_(other.utf16Exact_),
      pending_(std::exchange(other.pending_, false)),
      failed_(other.failed_) {}

IniFile::~IniFile() {
    // After a failed UpdateFile the caller has been told that the file was not
    // written; writing it now, behind that report, would contradict it. An
    // object that only read (or was saved already) has nothing to hand over.
    if (failed_ || !pending_) return;
    try {
        UpdateFile();
    } catch (...) {
        // A destructor must not throw; callers that report a failed save
        // call UpdateFile themselves before this.
    }
}

const std::string& IniFile::Content() const {
    if (!content_) {
        std::string bytes;
        unreadable_ = ReadRegularFile(path_, bytes) == ReadResult::Unreadable;
        readError_ = unreadable_ ? errno : 0;
        // A file saved as "Unicode" (UTF-16 LE with its mark) is read as its
        // 1252 text, and written back in UTF-16 only when that is exact.
        if (std::string_view(bytes).starts_with(kUtf16LeBom)) {
            utf16_ = true;
            std::string text;
            utf16Exact_ = Utf16LeToCp1252(std::string_view(bytes).substr(kUtf16LeBom.size()), text);
            bytes = std::move(text);
        }
        content_ = std::move(bytes);
    }
    return *content_;
}

void IniFile::RequireReadable() const {
    Content();
    // A path through something that is not a folder holds no file: missing.
    if (!unreadable_ || readError_ == ENOTDIR) return;
    throw std::runtime_error("Unable to read " + path_ + ": " +
                             (readError_ == EINVAL ? std::string("not a file") : std::strerror(readError_)));
}

void IniFile::CheckWritable() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (unreadable_ || (utf16_ && !utf16Exact_) || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
            WriteFailed(path_);
        return;
    }
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash == 0 ? 1 : slash);
    if (errno != ENOENT || !IsFolder(folder)) WriteFailed(path_);
}

bool IniFile::FindEntry(const std::string& section, const std::string& key, std::string& value) const {
    const std::string& bytes = Content();
    bool inSection = false;
    for (const Line& line : SplitLines(bytes)) {
        const Parsed p = Parse(TextOf(bytes, line));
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
    value = FindEntry(section, key, value) ? Unquoted(value) : def;
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string& bytes = Content();
    if (!pending_) CheckWritable();
    const std::vector<Line> lines = SplitLines(bytes);

    // Find the first matching section and the line after its last non-blank line.
    bool found = false;
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = TextOf(bytes, lines[i]);
        const Parsed p = Parse(text);
        if (p.kind == Kind::Section) {
            if (found) break;
            found = SameText(p.name, section);
            if (found) insertAt = i + 1;
            continue;
        }
        if (!found) continue;
        if (p.kind == Kind::Entry && SameText(p.name, key)) {
            // In place: the line's own text up to its "=" stays.
            // A value that is already there changes nothing: a save of
            // unchanged settings then costs no replacement of the file.
            const std::size_t from = lines[i].begin + text.find('=') + 1;
            if (std::string_view(bytes).substr(from, lines[i].end - from) == value) return;
            content_->replace(from, lines[i].end - from, value);
            pending_ = true;
            return;
        }
        if (!Trim(text).empty()) insertAt = i + 1;
    }

    std::string added;
    if (insertAt > 0 && lines[insertAt - 1].end == lines[insertAt - 1].next) added = "\r\n";  // a last line without end
    if (!found) added += "[" + section + "]\r\n";
    added += key + "=" + value + "\r\n";
    content_->insert(insertAt < lines.size() ? lines[insertAt].begin : bytes.size(), added);
    pending_ = true;
}

void IniFile::UpdateFile() {
    if (!pending_) {
        RemoveStaleTemporaries(path_);  // what a killed save left, even when nothing changed
        return;
    }
    failed_ = true;  // until the file has been replaced
    CheckWritable();
    RemoveStaleTemporaries(path_);
    const bool replaced = utf16_ ? ReplaceFileAtomically(path_, std::string(kUtf16LeBom) + Cp1252ToUtf16Le(*content_), 0600)
                                 : ReplaceFileAtomically(path_, *content_, 0600);
    if (!replaced) WriteFailed(path_);
    pending_ = false;
    failed_ = false;
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    return TryStoredInt(ReadString(section, key, "")).value_or(def);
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
    const std::string& bytes = Content();
    std::vector<std::string> names;
    for (const Line& line : SplitLines(bytes)) {
        const Parsed p = Parse(TextOf(bytes, line));
        if (p.kind != Kind::Section) continue;
        bool seen = false;
        for (const std::string& name : names) seen = seen || SameText(name, p.name);
        if (!seen) names.emplace_back(p.name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSectionKeys(const std::string& section) const {
    const std::string& bytes = Content();
    std::vector<std::string> keys;
    bool inSection = false;
    for (const Line& line : SplitLines(bytes)) {
        const Parsed p = Parse(TextOf(bytes, line));
        if (p.kind == Kind::Section) {
            if (inSection) break;
            inSection = SameText(p.name, section);
        } else if (inSection && p.kind == Kind::Entry) {
            bool seen = false;
            for (const std::string& name : keys) seen = seen || SameText(name, p.name);
            if (!seen) keys.emplace_back(p.name);
        }
    }
    return keys;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::string ignored;
    return FindEntry(section, key, ignored);
}
