// The badge file: any content loads, every badge the grid shows is found by
// the lookup, the rows made one by one from the line starts are the grid's,
// an import of the content gives the same rows and hands back exactly what
// it wrote, and a grid saved and loaded again is the same grid.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "badges/BadgeFile.h"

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

    // The rows a view makes as it shows them are the grid's.
    std::string text;
    FUZZ_CHECK(ReadBadgeFile(path, text));
    std::vector<std::size_t> starts;
    FindBadgeLines(text, starts);
    FUZZ_CHECK(starts.size() + 1 == grid.Rows.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        FUZZ_CHECK(BadgeRow(BadgeLineAt(text, starts[i])) == grid.Rows[i + 1]);

    // Imported into another list, the content gives the same rows, and what
    // the import hands back is what that list now holds.
    const std::string imported = ScratchFolder() + "/imported.txt";
    BadgeText written;
    FUZZ_CHECK(ImportBadgeFile(imported, path, &written));
    std::string readBack;
    FUZZ_CHECK(ReadBadgeFile(imported, readBack));
    FUZZ_CHECK(written.text == readBack);
    FindBadgeLines(readBack, starts);
    FUZZ_CHECK(written.starts == starts);
    BadgeGrid importedGrid;
    FUZZ_CHECK(LoadStrGrid(importedGrid, imported));
    FUZZ_CHECK(importedGrid.Rows == grid.Rows);

    // What was loaded is saved and loaded again unchanged.
    FUZZ_CHECK(SaveStrGrid(grid, path));
    BadgeGrid loaded;
    FUZZ_CHECK(LoadStrGrid(loaded, path));
    FUZZ_CHECK(loaded.Rows == grid.Rows);
    return 0;
}
