// The export's logic over real files: which lines a range takes, the checks
// of the date fields, and the copy that Timbrature > Apri shows.
#include "punchfiles/ExportRange.h"

#include "Hermetic.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "punchfiles/TransactionsFile.h"
#include "serverlink/TimeSource.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The yyyymmdd date is the first field, the one the range compares. Only the date and badge vary;
// the other fields are fixed.
std::string Line(const char* date, const char* badge) {
    return std::string(date) + ",080000,1,000," + badge + ",00,0,1,T01,AA-BB-CC-DD-EE-FF";
}

// Punches out of date order (offsets), a line without a date, an empty
// line, a short line, a line with a LF only and a last line without a line
// end.
std::string FixtureFile() {
    // The lines in order are 0301, 0229, 0315, garbage, empty, "2024", 0331 (LF only), 0401, and
    // 0301 without a line end. A March range therefore takes badges 1, 3, 4 and 6 in that order.
    return Line("20240301", "1") + "\r\n" + Line("20240229", "2") + "\r\n" + Line("20240315", "3") + "\r\n" +
           "garbage,line\r\n" + "\r\n" + "2024\r\n" + Line("20240331", "4") + "\n" + Line("20240401", "5") + "\r\n" +
           Line("20240301", "6");
}

// Both files sit in the test's temp directory. Run passes the range as yyyymmdd numbers and
// returns the count of lines written.
struct Export {
    std::string trsn = GetTempDirectory() + "transactions.txt";
    std::string out = GetTempDirectory() + "transactions_export.txt";
    std::size_t Run(std::int32_t first, std::int32_t last) { return ExportTrsnRange(trsn, out, first, last); }
    std::string Written() const { return ReadFileBytes(out); }
};

// Every expected line ends in CRLF, even for fixture lines that had only LF or no line end,
// because the export writes CRLF after each line it takes.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\r\n";
    return all;
}

}  // namespace

TEST(ExportTrsnRange, TakesTheLinesInTheRangeInFileOrder) {
    struct Case {
        const char* name;
        std::int32_t first, last;
        std::string expected;
    };
    const Case cases[] = {
        {"March, both ends included", 20240301, 20240331,
         Lines({Line("20240301", "1"), Line("20240315", "3"), Line("20240331", "4"), Line("20240301", "6")})},
        {"a single day", 20240301, 20240301, Lines({Line("20240301", "1"), Line("20240301", "6")})},
        {"first date after the last", 20240331, 20240301, ""},
        {"a day with no punch", 20240302, 20240302, ""},
        {"the last line has no line end", 20240401, 20991231, Lines({Line("20240401", "5")})},
    };
    for (const Case& c : cases) {
        // A fresh Export and fixture for each case, so no output is carried over from the previous
        // case.
        Export e;
        WriteFileBytes(e.trsn, FixtureFile());
        const std::string before = ReadFileBytes(e.trsn);
        const std::size_t count = e.Run(c.first, c.last);
        EXPECT_EQ(e.Written(), c.expected) << c.name;
        // The returned count equals the lines written, counted by '\n'; March gives 4.
        EXPECT_EQ(count, static_cast<std::size_t>(std::count(c.expected.begin(), c.expected.end(), '\n'))) << c.name;
        EXPECT_EQ(ReadFileBytes(e.trsn), before) << c.name;  // only read
    }
}

TEST(ExportTrsnRange, StopsAtAnEndOfFileByteAndReplacesAnOldExport) {
    Export e;
    // The 0x1A byte right after the first line ends the read, so badge 2 is left out even though
    // its date matches.
    WriteFileBytes(e.trsn, Line("20240301", "1") + "\r\n\x1A" + Line("20240301", "2") + "\r\n");
    // The old export is longer than the new one; it must be replaced whole, not overwritten in
    // place with its tail left over.
    WriteFileBytes(e.out, "an older, much longer export that must not survive in any part\r\n");
    EXPECT_EQ(e.Run(20240301, 20240301), 1u);
    EXPECT_EQ(e.Written(), Lines({Line("20240301", "1")}));
}

TEST(ExportTrsnRange, NeverWritesThroughALinkLeftAtTheExportPath) {
    Export e;
    WriteFileBytes(e.trsn, Lines({Line("20240301", "1")}));
    const std::string victim = GetTempDirectory() + "victim.txt";
    WriteFileBytes(victim, "keep me");
    // The export path is a symlink to another file. After the run that file is unchanged and the
    // export path is a regular file.
    ASSERT_EQ(::symlink(victim.c_str(), e.out.c_str()), 0);
    EXPECT_EQ(e.Run(20240301, 20240301), 1u);
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(e.out));
}

TEST(ExportTrsnRange, LinesLongerThanTheReadBlockAreWholeLines) {
    Export e;
    // The badge is 3 << 20, that is 3,145,728, sevens long; the line must still come out whole and
    // in order.
    const std::string longLine = Line("20240301", std::string(3 << 20, '7').c_str());
    WriteFileBytes(e.trsn, Lines({Line("20240228", "1"), longLine, Line("20240301", "2")}));
    EXPECT_EQ(e.Run(20240301, 20240301), 2u);
    EXPECT_EQ(e.Written(), Lines({longLine, Line("20240301", "2")}));
}

TEST(ExportTrsnRange, AFileThatCannotBeReadOrWrittenThrows) {
    Export e;
    // The transactions file is missing.
    EXPECT_THROW(e.Run(1, 2), std::runtime_error);  // no transactions file
    WriteFileBytes(e.trsn, Lines({Line("20240301", "1")}));
    // The export's folder does not exist.
    EXPECT_THROW(ExportTrsnRange(e.trsn, GetTempDirectory() + "missing/folder.txt", 1, 99999999), std::runtime_error);
}

TEST(DateFields, ChecksOnLeavingAndBounds) {
    struct Case {
        const char* text;
        DateFieldCheck check;
        bool yearComplete;
    };
    // The empty mask counts as Unchanged. Impossible days such as 31/02, or 29/02 in a non-leap
    // year, are Invalid. A blank inside the day or month is Invalid. A two-digit year also leaves
    // IsYearComplete false.
    const Case cases[] = {
        {"  /  /    ", DateFieldCheck::Unchanged, false},
        {"01/03/2024", DateFieldCheck::Valid, true},
        {"29/02/2024", DateFieldCheck::Valid, true},
        {"31/02/2024", DateFieldCheck::Invalid, true},
        {"29/02/2023", DateFieldCheck::Invalid, true},
        {" 1/03/2024", DateFieldCheck::Invalid, true},  // a blank in the day
        {"1 /03/2024", DateFieldCheck::Invalid, true},
        {"01/3 /2024", DateFieldCheck::Invalid, true},  // a blank in the month
        {"01/13/2024", DateFieldCheck::Invalid, true},
        {"01/03/24  ", DateFieldCheck::Invalid, false},  // a two-digit year
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckDateField(c.text), c.check) << c.text;
        EXPECT_EQ(IsYearComplete(c.text), c.yearComplete) << c.text;
    }
    EXPECT_EQ(DateFieldNumber("01/03/2024"), 20240301);
    // The number is built from the field without any calendar check, so 31/02/2024 gives 20240231.
    EXPECT_EQ(DateFieldNumber("31/02/2024"), 20240231);  // only the bound, not a date check
    try {
        DateFieldNumber(" 1/03/2024");
        FAIL() << "a blank day gave a number";
    } catch (const std::runtime_error& e) {
        // The message shows the year, month and day text joined as "2024" + "03" + " 1", and the
        // blank in it stops the integer parse.
        EXPECT_STREQ(e.what(), "'202403 1' is not a valid integer value");
    }
}

TEST(DateToYmd, TurnsDayMonthYearAround) {
    EXPECT_EQ(DateToYmd("05/03/2024"), "2024/03/05");
    // Both an empty date and the zero date give "0000-00-00".
    EXPECT_EQ(DateToYmd(""), "0000-00-00");
    EXPECT_EQ(DateToYmd("0000-00-00"), "0000-00-00");
    // The parts are swapped around the slashes without padding or widening: a two-digit year stays
    // two digits, and a lone "5" becomes "//5".
    EXPECT_EQ(DateToYmd("05/03/24"), "24/03/05");
    EXPECT_EQ(DateToYmd("5"), "//5");
    // One-digit days and months pass, but a time after the date does not.
    EXPECT_TRUE(IsValidDate("5/3/2024"));
    EXPECT_FALSE(IsValidDate("05/03/2024 08.00"));
    EXPECT_FALSE(IsValidDate(""));
}

TEST(CopyTrsnForViewing, ReplacesTheOldCopyEachTime) {
    const std::string trsn = GetTempDirectory() + "transactions.txt";
    const std::string copy = GetTempDirectory() + "transactions_tmp.txt";
    WriteFileBytes(trsn, Lines({Line("20240301", "1")}));
    ASSERT_TRUE(CopyTrsnForViewing(trsn, copy));
    WriteFileBytes(trsn, Lines({Line("20240301", "1"), Line("20240302", "2")}));
    ASSERT_TRUE(CopyTrsnForViewing(trsn, copy));
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(trsn));
    // No transactions file: the old copy is gone, nothing new is made.
    fs::remove(trsn);
    EXPECT_FALSE(CopyTrsnForViewing(trsn, copy));
}

TEST(ReplaceFileWithCopy, ReplacesOnlyWithAWholeCopy) {
    const std::string source = GetTempDirectory() + "source.txt";
    const std::string target = GetTempDirectory() + "target.txt";
    WriteFileBytes(source, "new");
    WriteFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(ReplaceFileWithCopy(target, source));
    EXPECT_EQ(ReadFileBytes(target), "new");
    // The target keeps its own 0640 mode rather than taking the source's.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A missing source or a target in a missing folder gives false, and the target still holds
    // "new".
    EXPECT_FALSE(ReplaceFileWithCopy(target, GetTempDirectory() + "none.txt"));
    EXPECT_FALSE(ReplaceFileWithCopy(GetTempDirectory() + "no/folder.txt", source));
    EXPECT_EQ(ReadFileBytes(target), "new");
}
