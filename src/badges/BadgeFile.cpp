#include "badges/BadgeFile.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/LineReader.h"
#include "common/UniqueFd.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The badge file opened for reading; throws with the file's name when it
// cannot be opened.
UniqueFd OpenForReading(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
    return fd;
}

[[noreturn]] void ThrowReadError(int error) {
    throw std::runtime_error(std::string("Read error. ") + std::strerror(error));
}

// Runs `work`; a list too big for the memory left fails as a read does
// ("Read error. Cannot allocate memory"), never with std::bad_alloc.
template <class Work>
void WithinMemory(Work work) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        ThrowReadError(ENOMEM);
    }
}

// The file's bytes up to a 0x1A (which ends it), read straight into `text`,
// in room for the whole file and a byte more, so the end shows without a
// further round; a file that grew meanwhile gets more room.
void ReadTextWhole(const std::string& path, std::string& text) {
    text.clear();
    const UniqueFd fd = OpenForReading(path);
    struct stat st {};
    std::size_t room = 1 << 16;
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) room = static_cast<std::size_t>(st.st_size) + 1;
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) text.resize(std::max(room, size + size / 2));
        const ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            text.clear();
            ThrowReadError(errno);
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    text.resize(std::min(size, text.find('\x1A')));
}

// ReadTextWhole; throws the read error when the file cannot be opened or
// read, or is too big for the memory left.
void ReadText(const std::string& path, std::string& text) {
    try {
        ReadTextWhole(path, text);
    } catch (const std::bad_alloc&) {
        text.clear();
        ThrowReadError(ENOMEM);
    }
}

// Calls onAt(i), in order, for each i where text[i] is `a` or `b`. The
// lines are short and many: rather than a search per line, the bytes are
// looked at sixteen at a time where the processor can (SSE2, every x86-64),
// the rest one by one.
template <class OnAt>
void ForEachOf(std::string_view text, char a, char b, OnAt onAt) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i as = _mm_set1_epi8(a), bs = _mm_set1_epi8(b);
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, as), _mm_cmpeq_epi8(block, bs));
        // One bit per byte that is a or b, the lowest for the first byte.
        for (auto found = static_cast<unsigned>(_mm_movemask_epi8(hits)); found != 0; found &= found - 1)
            onAt(i + static_cast<std::size_t>(std::countr_zero(found)));
    }
#endif
    for (; i < size; ++i)
        if (bytes[i] == a || bytes[i] == b) onAt(i);
}

// Feeds each line of the file (see LineReader.h) to `onLine` until it answers
// true; true when it did.
template <class OnLine>
bool ForEachLine(const std::string& path, OnLine onLine) {
    const UniqueFd fd = OpenForReading(path);
    const LineScan scan = ForEachLine(fd.get(), 1 << 16, onLine);
    if (scan == LineScan::ReadError) ThrowReadError(errno);
    return scan == LineScan::Stopped;
}

}  // namespace

void EmptyStrGrid(BadgeGrid& grid) {
    // Done directly: row by row it would take time growing with the square
    // of a long list.
    BadgeGrid::Row left = std::move(grid.Rows[grid.RowCount() > 1 ? 1 : 0]);
    grid.Rows.clear();
    grid.Rows.push_back(std::move(left));
}

void DeleteGridRow(BadgeGrid& grid, int index) {
    for (int r = index; r <= grid.RowCount() - 2; ++r) grid.Rows[r] = std::move(grid.Rows[r + 1]);
    grid.SetRowCount(grid.RowCount() - 1);
}

namespace {

// Fills an empty row with the fields of one line. The text ends at the
// first CR; its first three pieces between ";"s are the fields, what follows
// a third ";" is dropped. One pass over the bytes: the lines are short and
// many.
void ParseBadgeRow(std::string_view line, BadgeGrid::Row& row) {
    std::size_t field = 0, start = 0;
    for (std::size_t i = 0;; ++i) {
        const bool end = i == line.size() || line[i] == '\r';
        if (!end && line[i] != ';') continue;
        row[field].append(line.data() + start, i - start);
        if (end || ++field == row.size()) break;
        start = i + 1;
    }
    if (row[0].empty()) row[0].push_back('0');  // not = "0": GCC 12 warns wrongly (-Wrestrict) there
}

// An empty text (an empty line, or one starting with CR) is no badge.
bool GivesRow(std::string_view line) { return !line.empty() && line[0] != '\r'; }

// Each line of a text read whole, split at LF as the line reader splits.
template <class OnLine>
void ForEachTextLine(std::string_view text, OnLine onLine) {
    while (!text.empty()) {
        const std::size_t lf = std::min(text.find('\n'), text.size());
        onLine(text.substr(0, lf));
        text.remove_prefix(std::min(lf + 1, text.size()));
    }
}

// Room for the header and `lines` rows, and an eighth more when the grid
// must grow: a list that grows by a badge at a time then keeps its room,
// instead of moving every row at each reload.
void ReserveRows(BadgeGrid& grid, std::size_t lines) {
    const std::size_t needed = 1 + lines;
    if (grid.Rows.capacity() < needed) grid.Rows.reserve(needed + needed / 8);
}

std::size_t CountLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

bool LoadStrGrid(BadgeGrid& grid, const std::string& pathBadge) {
    EmptyStrGrid(grid);
    std::string text;
    if (!ReadBadgeFile(pathBadge, text)) return false;
    FillStrGrid(grid, text);
    return true;
}

bool ReadBadgeFile(const std::string& pathBadge, std::string& text) {
    text.clear();
    if (!IsFileWritable(pathBadge)) return false;
    ReadText(pathBadge, text);
    return true;
}

BadgeGrid::Row BadgeRow(std::string_view line) {
    BadgeGrid::Row row;
    ParseBadgeRow(line, row);
    return row;
}

void FindBadgeLines(std::string_view text, std::vector<std::size_t>& starts) {
    starts.clear();
    // A line begins at 0 and after each LF, and gives a row unless it is
    // empty or starts with CR.
    const auto gives = [text](std::size_t i) { return i < text.size() && text[i] != '\n' && text[i] != '\r'; };
    WithinMemory([&] {
        if (gives(0)) starts.push_back(0);
        ForEachOf(text, '\n', '\n', [&](std::size_t lf) {
            if (gives(lf + 1)) starts.push_back(lf + 1);
        });
    });
}

std::string_view BadgeLineAt(std::string_view text, std::size_t start) {
    const std::string_view rest = text.substr(start);
    return rest.substr(0, rest.find('\n'));
}

void FillStrGrid(BadgeGrid& grid, std::string_view text) {
    EmptyStrGrid(grid);
    grid.Rows[0] = kBadgeGridHeader;
    try {
        ReserveRows(grid, CountLines(text));
        ForEachTextLine(text, [&grid](std::string_view line) {
            if (GivesRow(line)) ParseBadgeRow(line, grid.Rows.emplace_back());
        });
    } catch (const std::bad_alloc&) {
        EmptyStrGrid(grid);
        ThrowReadError(ENOMEM);
    }
}

bool SaveStrGrid(const BadgeGrid& grid, const std::string& pathBadge) {
    if (!IsFileWritable(pathBadge)) return false;
    std::string content;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const auto& row = grid.Rows[r];
        content += row[0] + ";" + row[1] + ";" + row[2] + "\r\r\n";
    }
    RemoveStaleTemporaries(pathBadge);
    if (!ReplaceFileAtomically(pathBadge, content)) {
        throw std::runtime_error("Unable to write to " + pathBadge);
    }
    return true;
}

std::string ImportedText(std::string_view text, std::vector<std::size_t>* starts) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);  // a line ending in LF alone grows by its CR
    if (starts) starts->clear();
    std::size_t lineStart = 0;
    bool cut = false;  // the line's first CR is behind
    const auto keep = [&](std::size_t end) {
        if (!cut) out.append(text.data() + lineStart, end - lineStart);
    };
    // A line written gives a row when it holds more than its CR LF.
    const auto endLine = [&](std::size_t outStart) {
        if (starts && out.size() > outStart) starts->push_back(outStart);
        out += "\r\n";
    };
    std::size_t outStart = 0;
    ForEachOf(text, '\r', '\n', [&](std::size_t at) {
        keep(at);
        if (text[at] == '\r') {
            cut = true;
            return;
        }
        endLine(outStart);
        outStart = out.size();
        lineStart = at + 1;
        cut = false;
    });
    if (lineStart < text.size()) {  // a last line without LF
        keep(text.size());
        endLine(outStart);
    }
    return out;
}

bool ImportBadgeFile(const std::string& pathBadge, const std::string& source, BadgeText* written) {
    if (!IsFileWritable(pathBadge) || !IsFilePresent(source)) return false;
    std::string content;
    try {
        std::string text;
        ReadText(source, text);
        content = ImportedText(text, written ? &written->starts : nullptr);
    } catch (const std::exception&) {
        return false;  // unreadable, or too big to hold
    }
    RemoveStaleTemporaries(pathBadge);
    if (!ReplaceFileAtomically(pathBadge, content)) return false;
    // The reading stopped at a 0x1A, so the content holds none:
    // ReadBadgeFile would read it back whole.
    if (written) written->text = std::move(content);
    return true;
}

BadgeMatch FindBadge(const std::string& pathBadge, std::string_view code) {
    if (!IsFileWritable(pathBadge)) return BadgeMatch::FileNotUsable;
    // Only the head of a line matters: the code, then ";", CR or the line's end.
    // An empty code matches only a line that starts with ";" (an empty text
    // is no line at all).
    const bool found = ForEachLine(pathBadge, [code](std::string_view line) {
        if (line.size() < code.size() || std::memcmp(line.data(), code.data(), code.size()) != 0) return false;
        if (line.size() == code.size()) return !code.empty();
        const char next = line[code.size()];
        return next == ';' || (next == '\r' && !code.empty());
    });
    return found ? BadgeMatch::Found : BadgeMatch::NotFound;
}
