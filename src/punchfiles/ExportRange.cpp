/*
 * Serves the export by date range: it checks the date fields, turns a field into its yyyymmdd
 * bound, tells whether a target would land on a program file, and copies the matching lines.
 * ExportTrsnRange holds TrsnLock throughout, reads each undelivered source in turn, and feeds
 * every dated line into a LineWriter that writes in blocks of about a megabyte.
 */
#include "punchfiles/ExportRange.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/LineReader.h"
#include "common/UniqueFd.h"
#include "config/GlobalVar.h"
#include "config/StrToInt.h"
#include "punchfiles/TerminalStatus.h"
#include "punchfiles/TransactionsFile.h"
#include "serverlink/TimeSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The date number of a line, or -1 when it does not begin with eight digits.
std::int32_t LineDate(const char* line, std::size_t size) {
    // Eight leading digits form the number: "20240301;..." gives 20240301, "2024-03-01" gives -1.
    if (size < 8) return -1;
    std::int32_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (!IsDigit(line[i])) return -1;
        value = value * 10 + (line[i] - '0');
    }
    return value;
}

// Reads errno at the throw, so it must follow the failing call or errno must be set first.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Collects the chosen lines and writes them out in large blocks.
class LineWriter {
public:
    // path_ is a reference to the caller's string, which must outlive the writer; only error texts
    // use it.
    LineWriter(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(kBlock + 4096); }
    void Add(const char* text, std::size_t size) {
        buffer_.append(text, size);
        buffer_ += "\r\n";
        ++count_;
        if (buffer_.size() >= kBlock) Flush();
    }
    void Flush() {
        if (!WriteAll(fd_, buffer_)) Fail("Unable to write to", path_);
        buffer_.clear();
    }
    std::size_t count() const { return count_; }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    int fd_;
    const std::string& path_;
    std::string buffer_;
    std::size_t count_ = 0;
};

// Where a path puts its file: the folder's device and inode, and the name.
struct Place {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;
};

// Stats the folder, not the file, so a name not yet created still has a place.
std::optional<Place> PlaceOf(const std::string& path) {
    PathParts parts = SplitPath(path);
    struct stat st {};
    if (::stat(parts.folder.c_str(), &st) != 0) return std::nullopt;
    return Place{st.st_dev, st.st_ino, std::move(parts.name)};
}

bool SameFileOrPlace(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    // Reached when either file is missing or they differ: the same name in the same folder still
    // counts as one.
    const std::optional<Place> pa = PlaceOf(a);
    const std::optional<Place> pb = PlaceOf(b);
    return pa && pb && pa->dev == pb->dev && pa->ino == pb->ino && pa->name == pb->name;
}

}  // namespace

std::vector<std::string> ProgramFiles(const GlobalVar& g) {
    std::vector<std::string> files = TrsnFamily(g.PathTrsn);
    files.push_back(g.PathIni);
    files.push_back(g.PathBadge);
    const std::string status = StatusFilePath(GetUserDataDir());
    files.push_back(status);
    files.push_back(status + ".lock");
    // Paths left unset are empty and are dropped, so no empty path is compared.
    std::erase(files, std::string());
    return files;
}

bool IsOneOf(const std::string& target, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (SameFileOrPlace(target, file)) return true;
    return false;
}

bool IsYearComplete(std::string_view fieldText) {
    // Positions 6 to 9 hold the year of "dd/mm/yyyy": "01/03/20  " has blanks there and fails.
    if (fieldText.size() < 10) return false;
    for (std::size_t i = 6; i < 10; ++i)
        if (!IsDigit(fieldText[i])) return false;
    return true;
}

DateFieldCheck CheckDateField(std::string_view fieldText) {
    if (fieldText == kEmptyDateField) return DateFieldCheck::Unchanged;
    const auto part = [fieldText](std::size_t from, std::size_t count) {
        return from >= fieldText.size() ? std::string() : std::string(fieldText.substr(from, count));
    };
    // Characters 2 and 5 are replaced by "/", so "01.03.2024" checks as "01/03/2024".
    const std::string rebuilt = part(0, 2) + "/" + part(3, 2) + "/" + part(6, 4);
    return IsValidDate(rebuilt) ? DateFieldCheck::Valid : DateFieldCheck::Invalid;
}

std::int32_t DateFieldNumber(std::string_view fieldText) {
    std::string digits;
    for (char c : DateToYmd(fieldText))
        if (c != '/') digits += c;
    return StrToInt(digits);
}

std::size_t ExportTrsnRange(const std::string& pathTrsn, const std::string& exportPath, std::int32_t first,
                            std::int32_t last) {
    TrsnLock lock(pathTrsn);
    // The lines not yet delivered: a sending file first, then the file.
    const std::vector<UniqueFd> sources = OpenUndeliveredTrsn(pathTrsn);
    if (sources.empty()) {
        // No source is reported as a missing file, since Fail takes its reason from errno.
        errno = ENOENT;
        Fail("Cannot read", pathTrsn);
    }

    ::unlink(exportPath.c_str());
    UniqueFd out(::open(exportPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) Fail("Unable to write to", exportPath);
    LineWriter writer(out.get(), exportPath);

    const auto take = [&](const char* line, std::size_t size) {
        // A CR LF source line "20240301;x\r" is written as "20240301;x" plus one CR LF, not two
        // CRs.
        if (const char* cr = static_cast<const char*>(std::memchr(line, '\r', size))) size = cr - line;
        const std::int32_t date = LineDate(line, size);
        // Both bounds are included; an undated line gives -1 and falls below any first of zero or
        // more.
        if (date >= first && date <= last) writer.Add(line, size);
    };

    for (const UniqueFd& in : sources) {
        if (ForEachLine(in.get(), 1 << 20, [&](std::string_view line) {
                take(line.data(), line.size());
                return false;
            }) == LineScan::ReadError)
            Fail("Cannot read", pathTrsn);
    }
    // Writes what the last partial block left, before Close reports whether it reached the file.
    writer.Flush();
    if (!out.Close()) Fail("Unable to write to", exportPath);
    return writer.count();
}
