#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "Hermetic.h"
#include "common/incDirFile.h"
#include "config/IniFile.h"

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(IniFile, WritePlacesEntriesAndLeavesOtherLinesAlone) {
    const std::string path = GetTempDirectory() + "setup.ini";
    WriteFileBytes(path,
                   "; kept\r\n"
                   "[Alpha]\r\n"
                   "One=1\r\n"
                   "Two = 2\n"
                   "\r\n"
                   "[Beta]\r\n"
                   "Three=3");
    IniFile ini(path);
    ini.WriteString("ALPHA", "two", "22");    // in place, the line's own key text and line end kept
    ini.WriteString("alpha", "New", "n");     // after the section's last line, before the blank line
    ini.WriteString("Beta", "Four", "4");     // after a last line that had no line end
    ini.WriteString("Gamma", "Five", "5");    // new section at the end
    ini.WriteString("Alpha", "One", "");      // an empty value is still an entry
    EXPECT_EQ(ReadFileBytes(path),
              "; kept\r\n"
              "[Alpha]\r\n"
              "One=\r\n"
              "Two =22\n"
              "New=n\r\n"
              "\r\n"
              "[Beta]\r\n"
              "Three=3\r\n"
              "Four=4\r\n"
              "[Gamma]\r\n"
              "Five=5\r\n");
}

TEST(IniFile, LookupRules) {
    const std::string path = GetTempDirectory() + "setup.ini";
    WriteFileBytes(path,
                   "Stray=before any section\r\n"
                   "[Timbrature]\r\n"
                   "; Note=comment\r\n"
                   "Checkbadge=0\r\n"
                   "  Spaced  =  padded value  \r\n"
                   "Empty=\r\n"
                   "Dup=first\r\n"
                   "Dup=second\r\n"
                   "[Other]\r\n"
                   "Only=other\r\n"
                   "[timbrature]\r\n"
                   "Late=in a repeated section\r\n");
    const IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Timbrature", "CheckBadge", "0"},
        {"TIMBRATURE", "checkbadge", "0"},
        {"Timbrature", "Spaced", "padded value"},
        {"Timbrature", "Empty", ""},
        {"Timbrature", "Dup", "first"},
        {"Timbrature", "Missing", "def"},
        {"Timbrature", "Only", "def"},
        {"Timbrature", "Note", "def"},
        {"Timbrature", "Late", "def"},  // only the first matching section is searched
        {"Missing", "Only", "def"},
        {"", "Stray", "def"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(IniFile(GetTempDirectory() + "none.ini").ReadString("A", "B", "def"), "def");
    EXPECT_FALSE(fs::exists(GetTempDirectory() + "none.ini"));

    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Timbrature", "Other"}));
    EXPECT_EQ(ini.ReadSectionKeys("TIMBRATURE"), (std::vector<std::string>{"Checkbadge", "Spaced", "Empty", "Dup"}));
    EXPECT_TRUE(ini.ValueExists("timbrature", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("Timbrature", "Only"));
}

TEST(IniFile, ReadsBackAtMost2047Characters) {
    const std::string path = GetTempDirectory() + "setup.ini";
    IniFile ini(path);
    ini.WriteString("S", "Long", std::string(3000, 'x'));
    EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(2047, 'x'));
    EXPECT_EQ(ini.ReadString("S", "Missing", std::string(2100, 'd')), std::string(2047, 'd'));
}

TEST(IniFile, NewFileIsPrivateAndAnExistingOneKeepsItsMode) {
    const std::string dir = GetTempDirectory() + "data";
    fs::create_directory(dir);
    const std::string path = dir + "/setup.ini";
    IniFile ini(path);
    ini.WriteString("S", "K", "v");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=v\r\n");

    ::chmod(path.c_str(), 0640);
    ini.WriteString("S", "K", "w");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=w\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"setup.ini"});  // no temporary file left
}

TEST(IniFile, FailedWritesThrowAndChangeNothing) {
    const std::string missing = GetTempDirectory() + "missing/setup.ini";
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
    EXPECT_THROW(ro.WriteString("S", "K", "new"), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(readOnly), "[S]\r\nK=old\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"setup.ini"});
}
