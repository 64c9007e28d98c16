// The badge list's changes without the window: what is refused, what reaches
// the file, and that a failed write or import leaves the file as it was.
#include "badges/BadgeList.h"

#include "FileSizeLimit.h"
#include "Hermetic.h"

#include "common/FileHelpers.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string BadgePath() { return GetTempDirectory() + "badge.txt"; }
const char kList[] = "123;ROSSI;MARIO\r\r\n456;VERDI;ANNA\r\r\n";

BadgeGrid Loaded(const std::string& content) {
    WriteFileBytes(BadgePath(), content);
    BadgeGrid grid;
    EXPECT_TRUE(LoadStrGrid(grid, BadgePath()));
    return grid;
}

}  // namespace

TEST(UpperAscii, OnlyTheLettersAToZ) {
    EXPECT_EQ(UpperAscii("rossi Mario-z9"), "ROSSI MARIO-Z9");
    EXPECT_EQ(UpperAscii("n\xE0 \xE8\xEC\xDF"), "N\xE0 \xE8\xEC\xDF");  // à è ì ß stay
}

TEST(BadgeEdits, ChangesReachTheFileUpperCased) {
    BadgeGrid grid = Loaded(kList);
    EXPECT_EQ(InsertBadge(grid, BadgePath(), {"789", "bianchi", "lu\xE0"}), BadgeEdit::Done);
    EXPECT_EQ(ReadFileBytes(BadgePath()), std::string(kList) + "789;BIANCHI;LU\xE0\r\r\n");

    // The code as typed is looked up, with the letter case it has.
    EXPECT_EQ(InsertBadge(grid, BadgePath(), {"456", "X", "Y"}), BadgeEdit::AlreadyListed);
    // An unchanged code is not looked up; a changed one is.
    EXPECT_EQ(ModifyBadge(grid, BadgePath(), 1, {"123", "neri", ""}), BadgeEdit::Done);
    EXPECT_EQ(ModifyBadge(grid, BadgePath(), 1, {"456", "NERI", ""}), BadgeEdit::AlreadyListed);
    EXPECT_EQ(DeleteBadge(grid, BadgePath(), 2), BadgeEdit::Done);
    EXPECT_EQ(ReadFileBytes(BadgePath()), "123;NERI;\r\r\n789;BIANCHI;LU\xE0\r\r\n");
}

TEST(BadgeEdits, UnusableFileOrFailedSaveLeavesTheFileAsItWas) {
    BadgeGrid grid = Loaded(kList);
    ASSERT_EQ(chmod(BadgePath().c_str(), 0444), 0);
    EXPECT_EQ(InsertBadge(grid, BadgePath(), {"1", "", ""}), BadgeEdit::FileNotUsable);
    EXPECT_EQ(ModifyBadge(grid, BadgePath(), 1, {"1", "", ""}), BadgeEdit::FileNotUsable);
    EXPECT_EQ(DeleteBadge(grid, BadgePath(), 1), BadgeEdit::FileNotUsable);
    EXPECT_EQ(grid.RowCount(), 3);
    ASSERT_EQ(chmod(BadgePath().c_str(), 0644), 0);

    // A disk that fills up while the new list is written.
    FileSizeLimit full(8);
    EXPECT_THROW(
        {
            try {
                InsertBadge(grid, BadgePath(), {"999", "A", "B"});
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "Unable to write to " + BadgePath());
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(ReadFileBytes(BadgePath()), kList);
    // No temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(GetTempDirectory()), fs::directory_iterator()), 1);
}

TEST(ImportBadgeFile, CopiesLinesWithCrLfAndReplacesOnlyAfterAWholeRead) {
    const std::string source = GetTempDirectory() + "import.csv";
    WriteFileBytes(source,
                   "BADGE;COGNOME;NOME\r\n1,ROSSI,MARIO\n\r\nabc;d\xE8;x;y\r\r\n\x1A"
                   "ignored\r\n");
    WriteFileBytes(BadgePath(), kList);
    BadgeText written{"left over", {7}};
    ASSERT_TRUE(ImportBadgeFile(BadgePath(), source, &written));
    EXPECT_EQ(ReadFileBytes(BadgePath()), "BADGE;COGNOME;NOME\r\n1,ROSSI,MARIO\r\n\r\nabc;d\xE8;x;y\r\n");
    // What a window shows in place of reading the list back.
    std::string readBack;
    ASSERT_TRUE(ReadBadgeFile(BadgePath(), readBack));
    EXPECT_EQ(written.text, readBack);
    std::vector<std::size_t> starts;
    FindBadgeLines(readBack, starts);
    EXPECT_EQ(written.starts, starts);

    struct Case {
        const char* name;
        std::string source;
        bool readOnlyList;
        rlim_t sizeLimit;
    };
    fs::create_directory(GetTempDirectory() + "folder");
    const Case failures[] = {
        {"missing source", GetTempDirectory() + "gone.csv", false, RLIM_INFINITY},
        {"a folder", GetTempDirectory() + "folder", false, RLIM_INFINITY},
        {"read-only list", source, true, RLIM_INFINITY},
        {"disk full", source, false, 4},
    };
    for (const Case& c : failures) {
        WriteFileBytes(BadgePath(), kList);
        ASSERT_EQ(chmod(BadgePath().c_str(), c.readOnlyList ? 0444 : 0644), 0);
        {
            FileSizeLimit limit(c.sizeLimit);
            EXPECT_FALSE(ImportBadgeFile(BadgePath(), c.source)) << c.name;
        }
        EXPECT_EQ(ReadFileBytes(BadgePath()), kList) << c.name;
        ASSERT_EQ(chmod(BadgePath().c_str(), 0644), 0);
    }
}

TEST(ClearBadgeFile, DeletesAndRecreatesEmpty) {
    EXPECT_EQ(ClearBadgeFile(BadgePath()), BadgeClear::NotDeleted);  // no file
    WriteFileBytes(BadgePath(), kList);
    ASSERT_EQ(chmod(BadgePath().c_str(), 0444), 0);
    EXPECT_EQ(ClearBadgeFile(BadgePath()), BadgeClear::NotDeleted);  // read-only
    EXPECT_EQ(ReadFileBytes(BadgePath()), kList);
    ASSERT_EQ(chmod(BadgePath().c_str(), 0644), 0);
    // Twice in a row: the second time the file exists again, empty.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ClearBadgeFile(BadgePath()), BadgeClear::Cleared);
        EXPECT_EQ(ReadFileBytes(BadgePath()), "");
    }
    EXPECT_EQ(BadgeClearText(BadgeClear::NotRecreated), "Impossibile ri-creare il file");
    EXPECT_EQ(BadgeAlreadyListedText("123"), "BADGE123 GIA ESISTENTE");
    EXPECT_EQ(BadgeDoneText("", " INSERITO"), "BADGE  INSERITO");
}

TEST(LoadStrGrid, EmptyingKeepsRowOneAsDeletingRowByRowWould) {
    // The header stays unset when the file is not usable: what remains of
    // the old grid is its row 1, as deleting rows 0, 1, 2, ... leaves it.
    BadgeGrid grid = Loaded(kList);
    ASSERT_EQ(chmod(BadgePath().c_str(), 0444), 0);
    EXPECT_FALSE(LoadStrGrid(grid, BadgePath()));
    EXPECT_EQ(grid.Rows, (std::vector<BadgeGrid::Row>{{"123", "ROSSI", "MARIO"}}));
}
