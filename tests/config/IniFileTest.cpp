/*
 * Checks IniFile against the Windows profile functions. Each test writes raw bytes to a file in
 * the test's temporary folder, opens an IniFile on it, and compares what ReadString returns, or
 * the bytes left after WriteString and UpdateFile. The table-driven tests reuse one path and
 * overwrite it for every row, so each row starts from its own bytes only. The other tests cover
 * UTF-16 files, listing sections and keys, file modes, failed writes that must leave the file as
 * it was, writes held back until UpdateFile or destruction, and removal of stale temporary files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Hermetic.h"
#include "common/FileHelpers.h"
#include "config/IniFile.h"

namespace fs = std::filesystem;

namespace {

// Returns the permission and special bits of the file. The mask 07777 drops the file-type bits, so
// a regular file made with 0600 compares equal to 0600u. It returns 0 when stat fails, so a
// missing file never matches an expected mode.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace

// Reads as the Windows profile functions read; the first rows are where an
// older reader differed from them, the later ones where it already agreed.
TEST(IniFile, ReadsLikeTheWindowsProfileFunctions) {
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        std::string expected;  // "def" is the default
    };
    // Reading these rows: blanks around the name and value are trimmed before one matching pair of
    // quotes is removed, which is why " x " keeps its inner blanks. A header without a closing ]
    // opens no section, so its lines stay in the section before it. A section name runs to the
    // last ], so "FTP" finds nothing. The long quoted row yields 2047 x's and no quote, so quotes
    // are removed before the cut; a cut first would have left an unmatched opening quote in the
    // value.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "v"},
        {"CR line ends", "[A]\rk=v\rj=w\r", "A", "j", "w"},
        {"double quotes", "[A]\r\nd=\"x\"\r\n", "A", "d", "x"},
        {"single quotes", "[A]\r\ns='x'\r\n", "A", "s", "x"},
        {"empty quotes", "[A]\r\ne=\"\"\r\n", "A", "e", ""},
        {"quotes inside blanks", "[A]\r\nd =  \" x \"  \r\n", "A", "d", " x "},
        {"unmatched quotes", "[A]\r\nm=\"x'\r\n", "A", "m", "\"x'"},
        {"a lone quote", "[A]\r\nq=\"\r\n", "A", "q", "\""},
        {"quotes not around the whole", "[A]\r\ni=a\"b\"\r\n", "A", "i", "a\"b\""},
        {"[A without ]: stays in B", "[B]\r\nb=1\r\n[A\r\nk=v\r\n", "B", "k", "v"},
        {"[A without ]: no section A", "[B]\r\nb=1\r\n[A\r\nk=v\r\n", "A", "k", "def"},
        {"name to the last ]", "[FTP] ; see [manual]\r\nHost=x\r\n", "FTP", "Host", "def"},
        {"name to the last ], found", "[FTP] ; see [manual]\r\nHost=x\r\n", "FTP] ; see [manual", "Host", "x"},
        {"DOS end-of-file byte", "[A]\r\nk=v\x1A", "A", "k", "v"},
        {"VT and FF around name and value", "[A]\r\n\x0Bk\x0C=\x0C v\x0B\r\n", "A", "k", "v"},
        {"control blanks around a header", "\x1A[\x0C" "A]\x0B\r\nk=v\r\n", "A", "k", "v"},
        {"letter case", "[Timbrature]\r\nCheckbadge=0\r\n", "TIMBRATURE", "CheckBadge", "0"},
        {"first duplicate key", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1"},
        {"first duplicate section", "[A]\r\nk=1\r\n[a]\r\nj=2\r\n", "A", "j", "def"},
        {"no final line end", "[A]\r\nk=v", "A", "k", "v"},
        {"mixed line ends", "[A]\nk=v\r\nj=w\rl=x", "A", "l", "x"},
        {"; comment", "[A]\r\n;k=c\r\n", "A", ";k", "def"},
        {"# comment", "[A]\r\n#k=c\r\nk=v\r\n", "A", "k", "v"},
        {"line without =", "[A]\r\nplain\r\n", "A", "plain", "def"},
        {"empty entry", "[A]\r\ne=\r\n", "A", "e", ""},
        {"missing key", "[A]\r\ne=\r\n", "A", "k", "def"},
        {"before any section", "k=v\r\n[A]\r\n", "A", "k", "def"},
        {"2047 characters at most", "[A]\r\nk=" + std::string(3000, 'x'), "A", "k", std::string(2047, 'x')},
        {"quoted long value", "[A]\r\nk=\"" + std::string(3000, 'x') + "\"", "A", "k", std::string(2047, 'x')},
    };
    const std::string path = GetTempDirectory() + "read.ini";
    for (const Case& c : cases) {
        // Every row builds a fresh IniFile, so nothing read for an earlier row can leak into a
        // later one. The streamed text names the row that failed.
        WriteFileBytes(path, c.file);
        EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, "def"), c.expected) << c.what;
    }
}

// A UTF-16 LE file with its mark reads as its Windows-1252 text and is
// written back in UTF-16; one holding what 1252 cannot is never written.
TEST(IniFile, AUtf16FileStaysUtf16OrUnchanged) {
    // Turns each byte into a little-endian UTF-16 code unit by adding a zero high byte. That is
    // right only for bytes below 0x80 and for Latin-1 bytes such as 0xE9, which is all it is given
    // here.
    const auto utf16 = [](const std::string& ascii) {
        std::string wide;
        for (char c : ascii) wide += std::string{c, '\0'};
        return wide;
    };
    // FF FE is the little-endian UTF-16 byte order mark. Without it the file would be read as
    // single bytes.
    const std::string bom = "\xFF\xFE";
    const std::string path = GetTempDirectory() + "wide.ini";
    WriteFileBytes(path, bom + utf16("[A]\r\nk=caf") + std::string("\xE9\x00", 2) + utf16("\r\n"));
    {
        IniFile ini(path);
        // U+00E9 in the file comes back as the single Windows-1252 byte 0xE9.
        EXPECT_EQ(ini.ReadString("A", "k", "def"), "caf\xE9");
        // On writing, byte 0x80 becomes code unit U+20AC and is stored low byte first as AC 20.
        // The new line keeps the file's mark, UTF-16 and CRLF line ends.
        ini.WriteString("A", "j", "\x80 5");  // the euro sign of 1252
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFileBytes(path), bom + utf16("[A]\r\nk=caf") + std::string("\xE9\x00", 2) + utf16("\r\nj=") +
                                       "\xAC\x20" + utf16(" 5\r\n"));

    // The comment line holds a code unit that has no Windows-1252 byte. Reading still works, but
    // writing must throw the usual message and leave every byte as it was.
    const std::string chinese = bom + utf16("; ") + "\x2D\x4E" + utf16("\r\n[A]\r\nk=v\r\n");
    WriteFileBytes(path, chinese);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "v");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"A"});
    try {
        ini.WriteString("A", "k", "w");
        ini.UpdateFile();
        // ADD_FAILURE lets the test go on, so the byte comparison below still runs after an
        // unexpected success; FAIL would return from the test.
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadFileBytes(path), chinese);
}

// Updates as the Windows profile functions do, every other line kept byte for byte.
TEST(IniFile, WritesLikeTheWindowsProfileFunctions) {
    struct Case {
        const char* what;
        const char* file;
        const char* section;
        const char* key;
        const char* expected;  // after writing the value "w"
    };
    // Writing these rows: a new key goes after the section's last non-blank line, before any blank
    // lines and before a final end-of-file byte line. It always ends in CRLF, even in a file that
    // uses CR. A replaced value drops its quotes and anything after it on the line, such as the
    // 0x1A byte, but keeps the stored key spelling, its leading blanks and the line's own ending.
    // When the section is not found, as with "FTP", a new section is appended, with a CRLF added
    // first if the last line has none.
    const Case cases[] = {
        {"byte-order mark, new key", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "j", "\xEF\xBB\xBF[A]\r\nk=v\r\nj=w\r\n"},
        {"byte-order mark, existing key", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "a", "K", "\xEF\xBB\xBF[A]\r\nk=w\r\n"},
        {"CR line ends, new key", "[A]\rk=v\r[B]\rb=1\r", "A", "j", "[A]\rk=v\rj=w\r\n[B]\rb=1\r"},
        {"CR line ends, existing key", "[A]\rk=v\r[B]\rb=1\r", "B", "b", "[A]\rk=v\r[B]\rb=w\r"},
        {"quoted value", "[A]\r\nd=\"x\"\r\n", "A", "d", "[A]\r\nd=w\r\n"},
        {"[A without ] is no section", "[B]\r\nb=1\r\n[A\r\n", "A", "k", "[B]\r\nb=1\r\n[A\r\n[A]\r\nk=w\r\n"},
        {"[A without ] is a line of B", "[B]\r\nb=1\r\n[A\r\n\r\n", "B", "c", "[B]\r\nb=1\r\n[A\r\nc=w\r\n\r\n"},
        {"name to the last ]", "[FTP] ; see [manual]\r\nHost=x\r\n", "FTP", "Host",
         "[FTP] ; see [manual]\r\nHost=x\r\n[FTP]\r\nHost=w\r\n"},
        {"end-of-file byte after a value", "[A]\r\nk=v\x1A", "A", "k", "[A]\r\nk=w"},
        {"end-of-file byte line", "[A]\r\nk=v\r\n\x1A", "A", "j", "[A]\r\nk=v\r\nj=w\r\n\x1A"},
        {"stored spelling kept", "[alpha]\r\n  TWO = 2 \n", "ALPHA", "two", "[alpha]\r\n  TWO =w\n"},
        {"first duplicate replaced", "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "A", "k",
         "[A]\r\nk=w\r\nk=2\r\n[a]\r\nk=3\r\n"},
        {"after the section's last line", "[A]\r\nk=1\r\n; note\r\n\r\n[B]\r\n", "A", "j",
         "[A]\r\nk=1\r\n; note\r\nj=w\r\n\r\n[B]\r\n"},
        {"missing section, no final line end", "; top\r\n[A]\r\nk=1", "B", "j",
         "; top\r\n[A]\r\nk=1\r\n[B]\r\nj=w\r\n"},
        {"new key after a last line without end", "[A]\r\nk=1", "A", "j", "[A]\r\nk=1\r\nj=w\r\n"},
        {"empty file", "", "A", "k", "[A]\r\nk=w\r\n"},
    };
    const std::string path = GetTempDirectory() + "write.ini";
    for (const Case& c : cases) {
        WriteFileBytes(path, c.file);
        IniFile ini(path);
        ini.WriteString(c.section, c.key, "w");
        ini.UpdateFile();
        EXPECT_EQ(ReadFileBytes(path), c.expected) << c.what;
    }
}

// Duplicates are listed once, in the spelling seen first. The later [timbrature] is skipped
// entirely, so Late is no key of it, and DUP is hidden behind Dup. Comment lines are not keys,
// while an empty entry still exists.
TEST(IniFile, ListsSectionsAndKeysAsStored) {
    const std::string path = GetTempDirectory() + "setup.ini";
    WriteFileBytes(path,
                   "[Timbrature]\r\n"
                   "; Note=comment\r\n"
                   "Checkbadge=0\r\n"
                   "Empty=\r\n"
                   "Dup=first\r\n"
                   "DUP=second\r\n"
                   "[Other]\r\n"
                   "Only=other\r\n"
                   "[timbrature]\r\n"
                   "Late=in a repeated section\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Timbrature", "Other"}));
    EXPECT_EQ(ini.ReadSectionKeys("TIMBRATURE"), (std::vector<std::string>{"Checkbadge", "Empty", "Dup"}));
    EXPECT_TRUE(ini.ValueExists("timbrature", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("Timbrature", "Only"));
    // Reading a file that does not exist gives the default, and the next line checks that the read
    // does not create the file.
    EXPECT_EQ(IniFile(GetTempDirectory() + "none.ini").ReadString("A", "B", "def"), "def");
    EXPECT_FALSE(fs::exists(GetTempDirectory() + "none.ini"));
}

TEST(IniFile, ADefaultIsCutTo2047Characters) {
    const std::string path = GetTempDirectory() + "setup.ini";
    const IniFile ini(path);
    // The default passes through the same 2047-character cut as a stored value.
    EXPECT_EQ(ini.ReadString("S", "Missing", std::string(2100, 'd')), std::string(2047, 'd'));
}

// A file the object creates gets mode 0600. Replacing an existing file keeps whatever mode it has,
// here 0640. The replacement goes through a temporary file in the same folder, which must be gone
// afterwards.
TEST(IniFile, NewFileIsPrivateAndAnExistingOneKeepsItsMode) {
    const std::string dir = GetTempDirectory() + "data";
    fs::create_directory(dir);
    const std::string path = dir + "/setup.ini";
    IniFile ini(path);
    ini.WriteString("S", "K", "v");
    ini.UpdateFile();
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=v\r\n");

    ::chmod(path.c_str(), 0640);
    ini.WriteString("S", "K", "w");
    ini.UpdateFile();
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=w\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"setup.ini"});  // no temporary file left
}

TEST(IniFile, FailedWritesThrowAndChangeNothing) {
    const std::string missing = GetTempDirectory() + "missing/setup.ini";
    // WriteString itself throws when the folder is missing, before any UpdateFile, and the folder
    // is not created for it.
    IniFile noFolder(missing);
    try {
        noFolder.WriteString("S", "K", "v");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + missing);
    }
    EXPECT_FALSE(fs::exists(GetTempDirectory() + "missing"));

    // Read-only means the owner write bit is clear (even for root).
    const std::string dir = GetTempDirectory() + "ro";
    fs::create_directory(dir);
    const std::string readOnly = dir + "/setup.ini";
    WriteFileBytes(readOnly, "[S]\r\nK=old\r\n");
    ::chmod(readOnly.c_str(), 0400);
    IniFile ro(readOnly);
    // With the owner write bit cleared, WriteString fails at once.
    EXPECT_THROW(ro.WriteString("S", "K", "new"), std::runtime_error);

    // A file that became read-only after the first write: the replacement
    // fails, and the object's end does not write behind the caller's back.
    ::chmod(readOnly.c_str(), 0600);
    {
        IniFile late(readOnly);
        late.WriteString("S", "K", "new");
        ::chmod(readOnly.c_str(), 0400);
        try {
            late.UpdateFile();
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + readOnly);
        }
        ::chmod(readOnly.c_str(), 0600);
    }
    EXPECT_EQ(ReadFileBytes(readOnly), "[S]\r\nK=old\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"setup.ini"});
}

TEST(IniFile, WritesAreCollectedAndReplaceTheFileOnce) {
    const std::string path = GetTempDirectory() + "setup.ini";
    WriteFileBytes(path, "[S]\r\nK=old\r\n");
    // The inode identifies the file. Staying equal shows the file was not replaced, while a
    // replacement through a temporary file would change it.
    const auto inode = InodeOf(path);
    {
        IniFile ini(path);
        ini.WriteString("S", "K", "new");
        ini.WriteString("T", "J", "j");
        // Reads and ReadSections are served from the object's pending state, so section T is
        // listed before the file has it.
        EXPECT_EQ(ini.ReadString("S", "K", ""), "new");  // the object sees its own writes
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S", "T"}));
        EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=old\r\n");  // the file does not, yet
        EXPECT_EQ(InodeOf(path), inode);
        ini.UpdateFile();
        EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=new\r\n[T]\r\nJ=j\r\n");

        // Moved, the pending write goes with the object and is written once.
        ini.WriteString("S", "K", "moved");
        // After the move only taken holds the pending write, and ini must not write it again.
        IniFile taken(std::move(ini));
        // Overwritten behind the object's back. The destructor below writes the object's whole
        // content, so "meanwhile" is lost rather than merged.
        WriteFileBytes(path, "[S]\r\nK=meanwhile\r\n");
    }
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=moved\r\n[T]\r\nJ=j\r\n");  // by the destructor

    // An object that only read never replaces the file.
    const auto before = InodeOf(path);
    EXPECT_EQ(IniFile(path).ReadString("S", "K", ""), "moved");
    EXPECT_EQ(InodeOf(path), before);
}

// Temporary files of replacements that were killed hold the scrambled FTP
// password; the next replacement of the same file removes them, and only them.
TEST(IniFile, AReplacementRemovesStaleTemporariesOfItsFile) {
    const std::string dir = GetTempDirectory() + "data";
    fs::create_directory(dir);
    const std::string path = dir + "/setup.ini";
    // Each kept name differs from a stale temporary in one way: it is the lock file, has five
    // characters, belongs to another file, has no leading dot, holds a non-alphanumeric character,
    // or is locked. The two ".setup.ini." names with six letters or digits are stale and must be
    // removed.
    const std::vector<std::string> kept = {".setup.ini.lock", ".setup.ini.AbC12", ".other.ini.AbC123",
                                           "setup.ini.AbC123", ".setup.ini.AbC-23", ".setup.ini.Live01"};
    for (const std::string& name : kept) WriteFileBytes(dir + "/" + name, "x");
    WriteFileBytes(dir + "/.setup.ini.AbC123", "Password=$12$00");
    WriteFileBytes(dir + "/.setup.ini.zzzzzz", "Password=$12$00");
    // A replacement still running holds its temporary file locked.
    const int live = ::open((dir + "/.setup.ini.Live01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // The exclusive lock is held through UpdateFile and released only after it, as a running
    // replacement would hold it, so the cleanup has to skip this file.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    IniFile ini(path);
    ini.WriteString("S", "K", "v");
    ini.UpdateFile();
    ::close(live);
    std::vector<std::string> expected = kept;
    expected.push_back("setup.ini");
    std::vector<std::string> entries = FolderEntries(dir);
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
}
