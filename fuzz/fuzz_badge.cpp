// The badge file: any content loads, every badge the grid shows is found by
// the lookup, and a grid saved and loaded again is the same grid.
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "badges/untBadge.h"

namespace {

// A field the file format can hold: no separator, no line end, no 0x1A.
bool PlainField(const std::string& field) { return field.find_first_of(";\r\n\x1A") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(AsText(data, size));
    // An odd first byte repeats the content past the reader's 64 KiB buffer,
    // so lines also cross its refills and its growth.
    if (size > 0 && (data[0] & 1) != 0) {
        while (content.size() < 70 * 1024) content += AsText(data, size);
    }
    const std::string path = ScratchFolder() + "/badge.txt";
    WriteScratchFile(path, content);

    BadgeGrid grid;
    FUZZ_CHECK(LoadStrGrid(grid, path));
    FUZZ_CHECK(grid.RowCount() >= 1);
    // A badge whose code field is empty shows as "0"; every other one is
    // found. Each lookup reads the file, so a long list is sampled: the
    // last row and about 16 spread over it.
    const int rows = grid.RowCount();
    for (int r = 1; r < rows; r = (r == rows - 1) ? rows : std::min(rows - 1, r + std::max(1, rows / 16))) {
        const std::string& code = grid.Rows[r][0];
        if (code != "0") FUZZ_CHECK(FindBadge(path, code) == BadgeMatch::Found);
    }

    // The rows that the format can hold come back unchanged after a save.
    BadgeGrid plain;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const BadgeGrid::Row& row = grid.Rows[r];
        if (PlainField(row[0]) && PlainField(row[1]) && PlainField(row[2])) plain.Rows.push_back(row);
    }
    FUZZ_CHECK(SaveStrGrid(plain, path));
    BadgeGrid loaded;
    FUZZ_CHECK(LoadStrGrid(loaded, path));
    FUZZ_CHECK(loaded.Rows.size() == plain.Rows.size());
    for (std::size_t r = 1; r < plain.Rows.size(); ++r) FUZZ_CHECK(loaded.Rows[r] == plain.Rows[r]);
    return 0;
}
