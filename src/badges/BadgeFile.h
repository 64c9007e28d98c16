#pragma once
// The badge file: one line per badge, "code;surname;first name", written
// with CR CR LF. Readers split at LF, take a line's text up to its first CR,
// stop at a 0x1A byte and skip empty lines.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The table the badge list window shows: three text columns, at least one
// row, row 0 the header ("BADGE", "COGNOME", "NOME") once loaded.
struct BadgeGrid {
    using Row = std::array<std::string, 3>;
    std::vector<Row> Rows{Row{}};
    int CurrentRow = 0;

    int RowCount() const { return static_cast<int>(Rows.size()); }
    void SetRowCount(int count) { Rows.resize(static_cast<std::size_t>(count < 1 ? 1 : count)); }
};

// Row 0 of a loaded grid.
inline const BadgeGrid::Row kBadgeGridHeader{"BADGE", "COGNOME", "NOME"};

// The text shown when the badge file is not usable (read-only, or missing
// and impossible to create).
inline constexpr const char* kBadgeFileError = "ERRORE: impossibile aprire il file";

// Moves the rows after `index` up by one and drops the last row (never below one).
void DeleteGridRow(BadgeGrid& grid, int index);

// Empties the grid as deleting rows 0, 1, 2, ... one by one would: that
// leaves its row 1 alone (row 0 when it had one row).
void EmptyStrGrid(BadgeGrid& grid);

// Fills the grid from the file: EmptyStrGrid, then ReadBadgeFile and
// FillStrGrid. False (grid emptied down to one row) when the file is not
// usable; the caller then shows kBadgeFileError. Throws on a read error,
// the grid emptied.
bool LoadStrGrid(BadgeGrid& grid, const std::string& pathBadge);

// LoadStrGrid in two steps, for a window that reads the file when it is
// created but makes the rows only when they are first needed: ReadBadgeFile
// reads the file's bytes up to a 0x1A (false, `text` empty, when the file is
// not usable; throws on a read error), FillStrGrid fills the grid from them.
// A list too big for the memory left fails as a read does, here and in
// FindBadgeLines: "Read error. Cannot allocate memory", never std::bad_alloc.
bool ReadBadgeFile(const std::string& pathBadge, std::string& text);
void FillStrGrid(BadgeGrid& grid, std::string_view text);

// The same rows without making them, for a view that shows only some:
// FindBadgeLines puts in `starts` (emptied first, its room kept) where each
// line that gives a row begins in `text`, in order; BadgeLineAt is the line
// that begins there, BadgeRow the row it gives. Row r >= 1 of FillStrGrid's
// grid is BadgeRow(BadgeLineAt(text, starts[r - 1])).
void FindBadgeLines(std::string_view text, std::vector<std::size_t>& starts);
std::string_view BadgeLineAt(std::string_view text, std::size_t start);
BadgeGrid::Row BadgeRow(std::string_view line);

// Replaces the file with rows 1..n of the grid, atomically. False when the
// file is not usable (the file is left as it was). Throws on a write error.
bool SaveStrGrid(const BadgeGrid& grid, const std::string& pathBadge);

// The text an import makes of a file's text (its bytes up to a 0x1A): each
// line (up to LF; a last line without one counts) up to its first CR, then
// CR LF. `starts`, when given, gets what FindBadgeLines would find in it.
std::string ImportedText(std::string_view text, std::vector<std::size_t>* starts = nullptr);

// Copies the lines of `source` (its lines' texts by the reading rules above,
// empty lines included, nothing split or checked) into the badge file, each
// ending CR LF. The badge file is replaced, atomically, only once the whole
// source has been read; false, with the badge file as it was, when the badge
// file is not usable, the source is not a readable regular file, or the
// replacement fails. On success `written`, when given, gets what
// ReadBadgeFile would now read back and where FindBadgeLines would find its
// rows, so a window can show the new list without reading it again.
struct BadgeText {
    std::string text;
    std::vector<std::size_t> starts;
};
bool ImportBadgeFile(const std::string& pathBadge, const std::string& source, BadgeText* written = nullptr);

enum class BadgeMatch { Found, NotFound, FileNotUsable };

// Streams the file and stops at the first line whose first field is exactly
// `code`. Runs on every keystroke of the badge field.
BadgeMatch FindBadge(const std::string& pathBadge, std::string_view code);
