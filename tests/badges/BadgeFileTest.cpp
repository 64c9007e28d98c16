#include "badges/BadgeFile.h"

#include "Hermetic.h"
#include "MemoryLimit.h"

#include "common/FileHelpers.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string BadgePath() { return GetTempDirectory() + "badge.txt"; }

// The rows LoadStrGrid makes of `content`; reading the file and filling the
// grid in two steps, or making each row from where its line starts, must
// make the same.
std::vector<BadgeGrid::Row> Load(const std::string& content) {
    WriteFileBytes(BadgePath(), content);
    BadgeGrid grid;
    EXPECT_TRUE(LoadStrGrid(grid, BadgePath()));
    std::string text;
    EXPECT_TRUE(ReadBadgeFile(BadgePath(), text));
    BadgeGrid twoSteps;
    twoSteps.SetRowCount(3);
    FillStrGrid(twoSteps, text);
    EXPECT_EQ(twoSteps.Rows, grid.Rows) << "read, then filled";
    // A view that makes only the rows it shows finds the same ones.
    std::vector<std::size_t> starts{42};
    FindBadgeLines(text, starts);
    std::vector<BadgeGrid::Row> shown{kBadgeGridHeader};
    for (std::size_t start : starts) shown.push_back(BadgeRow(BadgeLineAt(text, start)));
    EXPECT_EQ(shown, grid.Rows) << "row by row from the line starts";
    return grid.Rows;
}

}  // namespace

TEST(LoadStrGrid, ReadingRules) {
    using Rows = std::vector<BadgeGrid::Row>;
    const BadgeGrid::Row header{"BADGE", "COGNOME", "NOME"};
    struct Case { const char* name; std::string content; Rows rows; };
    const Case cases[] = {
        {"written form", "123;ROSSI;MARIO\r\r\n456;VERDI;ANNA\r\r\n", {header, {"123", "ROSSI", "MARIO"}, {"456", "VERDI", "ANNA"}}},
        {"code alone", "789\r\n", {header, {"789", "", ""}}},
        {"two fields, then an empty third", "7;A\r\n8;B;\r\n", {header, {"7", "A", ""}, {"8", "B", ""}}},
        {"empty code shows 0", ";BIANCHI;LUCA\r\n", {header, {"0", "BIANCHI", "LUCA"}}},
        {"fourth field ignored", "1;A;B;EXTRA\r\n", {header, {"1", "A", "B"}}},
        {"empty lines skipped", "\r\n\n1;A;B\r\n\r\r\n\n2;C;D", {header, {"1", "A", "B"}, {"2", "C", "D"}}},
        {"CR alone keeps only the first line", "1;A;B\r2;C;D\r", {header, {"1", "A", "B"}}},
        {"0x1A ends the file", "1;A;B\r\n\x1A" "2;C;D\r\n", {header, {"1", "A", "B"}}},
        {"blanks belong to fields", " 1 ; A ;B \r\n", {header, {" 1 ", " A ", "B "}}},
        {"empty file", "", {header}},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.content), c.rows) << c.name;
}

TEST(LoadStrGrid, MissingFileIsCreatedAndUnusableFileRefused) {
    BadgeGrid grid;
    grid.SetRowCount(4);
    ASSERT_TRUE(LoadStrGrid(grid, BadgePath()));
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(fs::exists(BadgePath()));

    WriteFileBytes(BadgePath(), "1;A;B\r\r\n");
    ASSERT_EQ(chmod(BadgePath().c_str(), 0444), 0);
    EXPECT_FALSE(LoadStrGrid(grid, BadgePath()));
    EXPECT_EQ(grid.RowCount(), 1);
    std::string text = "left over";
    EXPECT_FALSE(ReadBadgeFile(BadgePath(), text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(FindBadge(BadgePath(), "1"), BadgeMatch::FileNotUsable);
    EXPECT_FALSE(SaveStrGrid(grid, BadgePath()));
    EXPECT_EQ(ReadFileBytes(BadgePath()), "1;A;B\r\r\n");
}

// A list too big for the memory left fails as a read does, with its text,
// never with std::bad_alloc (which no window expects).
TEST(LoadStrGrid, AListTooBigForTheMemoryLeftIsAReadError) {
    if (!kMemoryLimitWorks) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    WriteFileBytes(BadgePath(), "");
    fs::resize_file(BadgePath(), std::uintmax_t{1} << 30);  // 1 GiB, sparse: nothing is written
    BadgeGrid grid;
    std::string text = "left over";
    std::string failures;
    {
        const MemoryLimit limit(std::size_t{256} << 20);
        for (const auto& load : std::vector<std::function<void()>>{[&] { ReadBadgeFile(BadgePath(), text); },
                                                                   [&] { LoadStrGrid(grid, BadgePath()); }}) {
            try {
                load();
                failures += "read;";
            } catch (const std::runtime_error& error) {
                failures += std::string(error.what()) + ";";
            } catch (const std::bad_alloc&) {
                failures += "std::bad_alloc;";
            }
        }
    }
    EXPECT_EQ(failures, "Read error. Cannot allocate memory;Read error. Cannot allocate memory;");
    EXPECT_EQ(text, "");
    EXPECT_EQ(grid.RowCount(), 1);
}

TEST(SaveStrGrid, WritesTheShownRowsWithCrCrLfAndNoHeader) {
    Load("\r\n;BIANCHI;LUCA\r\n1;A;B;X\r\n\r\n");
    BadgeGrid grid;
    ASSERT_TRUE(LoadStrGrid(grid, BadgePath()));
    ASSERT_TRUE(SaveStrGrid(grid, BadgePath()));
    EXPECT_EQ(ReadFileBytes(BadgePath()), "0;BIANCHI;LUCA\r\r\n1;A;B\r\r\n");
    EXPECT_EQ(FindBadge(BadgePath(), "0"), BadgeMatch::Found);
}

TEST(DeleteGridRow, ShiftsUpAndKeepsOneRow) {
    BadgeGrid grid;
    grid.Rows = {{"H", "", ""}, {"1", "", ""}, {"2", "", ""}};
    DeleteGridRow(grid, 1);
    EXPECT_EQ(grid.Rows, (std::vector<BadgeGrid::Row>{{"H", "", ""}, {"2", "", ""}}));
    DeleteGridRow(grid, 0);
    DeleteGridRow(grid, 0);
    EXPECT_EQ(grid.RowCount(), 1);
}

TEST(FindBadge, ComparesTheFirstFieldExactly) {
    WriteFileBytes(BadgePath(), "00123;A;B\r\r\nabc;C;D\r\r\n77 ;E;F\r\r\n;G;H\r\n5\r\n5;dup;\r\n");
    struct Case { std::string code; BadgeMatch expected; };
    const Case cases[] = {
        {"00123", BadgeMatch::Found}, {"123", BadgeMatch::NotFound}, {"0012", BadgeMatch::NotFound},
        {"ABC", BadgeMatch::NotFound}, {"abc", BadgeMatch::Found}, {"77", BadgeMatch::NotFound},
        {"77 ", BadgeMatch::Found}, {"0", BadgeMatch::NotFound}, {"5", BadgeMatch::Found},
        {"", BadgeMatch::Found},  // the line starting with ";" has an empty code
    };
    for (const auto& c : cases) EXPECT_EQ(FindBadge(BadgePath(), c.code), c.expected) << '"' << c.code << '"';
}

TEST(FindBadge, LinesAcrossReadChunksAndVeryLongLines) {
    // Many lines, so chunk boundaries cut lines; one line longer than a chunk.
    std::string content;
    for (int i = 0; i < 20000; ++i) content += std::to_string(i) + ";SURNAME;NAME\r\r\n";
    content += std::string(200000, 'x') + ";LONG\r\n";
    content += "last;Z;Z";  // no line end at all
    WriteFileBytes(BadgePath(), content);
    for (const char* code : {"0", "4681", "12345", "19999", "last"}) {
        EXPECT_EQ(FindBadge(BadgePath(), code), BadgeMatch::Found) << code;
    }
    EXPECT_EQ(FindBadge(BadgePath(), std::string(200000, 'x')), BadgeMatch::Found);
    EXPECT_EQ(FindBadge(BadgePath(), "20000"), BadgeMatch::NotFound);
    EXPECT_EQ(FindBadge(BadgePath(), "SURNAME"), BadgeMatch::NotFound);
}

TEST(FindBadge, NoFileMeansAnEmptyListAndLeavesAnEmptyFile) {
    EXPECT_EQ(FindBadge(BadgePath(), "1"), BadgeMatch::NotFound);
    EXPECT_TRUE(fs::exists(BadgePath()));
    EXPECT_FALSE(FindBadge(GetTempDirectory() + "none/badge.txt", "1") == BadgeMatch::Found);
}

// The line starts are looked for a block of bytes at a time: every length of
// line, at every offset, with LFs, CRs and bytes next to LF in value (VT,
// 0x0B; 0x8A) around them, must give exactly what a byte-by-byte search gives.
TEST(FindBadgeLines, SameAsAByteByByteSearch) {
    std::string text;
    const char fillers[] = {'\n', '\x0B', '1', '\r', '\x8A', ';'};
    for (int length = 0; length < 40; ++length) {
        for (int k = 0; k < length; ++k) text += fillers[(length * 7 + k) % sizeof fillers];
        text += '\n';
    }
    for (std::size_t cut = 0; cut <= text.size(); cut += 13) {
        const std::string_view part = std::string_view(text).substr(cut);
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < part.size(); ++i)
            if ((i == 0 || part[i - 1] == '\n') && part[i] != '\n' && part[i] != '\r') expected.push_back(i);
        std::vector<std::size_t> starts;
        FindBadgeLines(part, starts);
        ASSERT_EQ(starts, expected) << "from byte " << cut;
    }
}

// An import's text is made a block of bytes at a time too: for lines of
// every length and ending, cut at every offset, with bytes next to CR and LF
// in value among them, it must be what taking each line and cutting it at its
// first CR gives, its line starts FindBadgeLines'.
TEST(ImportedText, SameAsLineByLine) {
    std::string text;
    const char fillers[] = {'\r', '7', '\n', '\x0C', ';', '\x8D', 'A', '\n', '\x0B', '\r', '\x8A'};
    for (int length = 0; length < 40; ++length)
        for (int k = 0; k < length; ++k) text += fillers[(length * 5 + k) % sizeof fillers];
    for (std::size_t cut = 0; cut <= text.size(); cut += 11) {
        std::string_view rest = std::string_view(text).substr(cut);
        std::string expected;
        while (!rest.empty()) {
            const std::size_t lf = std::min(rest.find('\n'), rest.size());
            const std::string_view line = rest.substr(0, lf);
            expected.append(line.substr(0, line.find('\r'))).append("\r\n");
            rest.remove_prefix(std::min(lf + 1, rest.size()));
        }
        std::vector<std::size_t> starts{42}, found;
        ASSERT_EQ(ImportedText(std::string_view(text).substr(cut), &starts), expected) << "from byte " << cut;
        FindBadgeLines(expected, found);
        ASSERT_EQ(starts, found) << "from byte " << cut;
    }
}
