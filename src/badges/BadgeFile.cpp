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

ImportedTextBuilder::ImportedTextBuilder(std::string& out, std::vector<std::size_t>* starts)
    : out_(out), starts_(starts) {
    if (starts_) starts_->clear();
}

namespace {

constexpr std::size_t kCopySlack = 32;

}  // namespace

void ImportedTextBuilder::Room(std::size_t bytes) {
    // Only room beyond the buffer's present size is zeroed first.
    if (out_.size() < length_ + bytes) out_.resize(length_ + bytes);
}

inline void ImportedTextBuilder::EndLine() {
    // A line written gives a row when it holds more than its CR LF.
    if (starts_ && length_ > lineOut_) starts_->push_back(lineOut_);
    out_[length_++] = '\r';
    out_[length_++] = '\n';
    lineOut_ = length_;
    cut_ = false;
    lineHasBytes_ = false;
}

void ImportedTextBuilder::Add(std::string_view block) {
    // Each byte gives at most two (an LF gives CR LF), a line may end after
    // the block, and a short line is copied as a whole 32 bytes. The bytes
    // are written in place: a line costs a copy of its text, not an append's
    // bookkeeping.
    Room(2 * block.size() + 2 + kCopySlack);
    char* const out = out_.data();
    std::size_t from = 0;  // the block's bytes from here on are not looked at yet
    const auto keep = [&](std::size_t to) {
        if (cut_) return;
        const std::size_t n = to - from;
        if (n <= kCopySlack && from + kCopySlack <= block.size()) {
            std::memcpy(out + length_, block.data() + from, kCopySlack);  // past the line, in the room
        } else {
            std::memcpy(out + length_, block.data() + from, n);
        }
        length_ += n;
    };
    ForEachOf(block, '\r', '\n', [&](std::size_t at) {
        keep(at);
        from = at + 1;
        if (block[at] == '\n') {
            EndLine();
        } else {
            cut_ = true;
            lineHasBytes_ = true;
        }
    });
    if (from < block.size()) {
        keep(block.size());
        lineHasBytes_ = true;
    }
}

void ImportedTextBuilder::Finish() {
    if (lineHasBytes_) {  // a last line without LF
        Room(2 + kCopySlack);
        EndLine();
    }
    out_.resize(length_);
}

std::string ImportedText(std::string_view text, std::vector<std::size_t>* starts) {
    std::string out;
    ImportedTextBuilder builder(out, starts);
    for (std::size_t at = 0; at < text.size(); at += kImportBlock) builder.Add(text.substr(at, kImportBlock));
    builder.Finish();
    return out;
}

namespace {

// The imported text of the file `source` (up to a 0x1A), read a block at a
// time: the file's bytes are never held whole. Throws when it cannot be
// opened or read.
void ReadImportedText(const std::string& source, std::string& out, std::vector<std::size_t>* starts) {
    const UniqueFd fd = OpenForReading(source);
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        // A line ending in LF alone grows by its CR; a block needs room
        // for twice its size while it is added.
        const auto size = static_cast<std::size_t>(st.st_size);
        out.reserve(size + size / 8 + 2 * kImportBlock + 2);
    }
    ImportedTextBuilder builder(out, starts);
    static thread_local char buffer[kImportBlock];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowReadError(errno);
        if (n == 0) break;
        const std::string_view block(buffer, static_cast<std::size_t>(n));
        const std::size_t end = block.find('\x1A');
        builder.Add(block.substr(0, end));
        if (end != std::string_view::npos) break;
    }
    builder.Finish();
}

}  // namespace

bool ImportBadgeFile(const std::string& pathBadge, const std::string& source, BadgeText* written) {
    if (!IsFileWritable(pathBadge) || !IsFilePresent(source)) return false;
    BadgeText local;
    BadgeText& text = written ? *written : local;
    try {
        ReadImportedText(source, text.text, written ? &text.starts : nullptr);
    } catch (const std::exception&) {
        return false;  // unreadable, or too big to hold
    }
    RemoveStaleTemporaries(pathBadge);
    // The reading stopped at a 0x1A, so the text holds none: ReadBadgeFile
    // would read it back whole.
    return ReplaceFileAtomically(pathBadge, text.text);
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
