/*
 * Checks the file and folder helpers inside the temporary folder named by TMPDIR. The temporary
 * path ends in a slash. CanCreateFile creates or empties a file but builds no missing folder.
 * IsFileWritable answers for missing, plain, read-only and folder paths and leaves content alone.
 * The user data and config folders follow the XDG variables and fall back under HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "Hermetic.h"
#include "common/incDirFile.h"

namespace fs = std::filesystem;

namespace {
std::string Tmp() { return GetTempDirectory(); }
}

TEST(GetTempDirectory, EndsWithSlashAndNamesLandInside) {
    const std::string dir = GetTempDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir, std::string(std::getenv("TMPDIR")) + "/");
    // Joining a bare file name must land directly inside TMPDIR, which only works because of the
    // trailing slash.
    ASSERT_TRUE(CanCreateFile(dir + "transactions_export.txt"));
    EXPECT_TRUE(fs::exists(std::string(std::getenv("TMPDIR")) + "/transactions_export.txt"));
}

TEST(CanCreateFile, CreatesEmptiesOrFails) {
    const std::string file = Tmp() + "a.txt";
    WriteFileBytes(file, "old content");
    // An existing file is cut to zero bytes, so this call must not be used to probe a file whose
    // content matters.
    EXPECT_TRUE(CanCreateFile(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    EXPECT_FALSE(CanCreateFile(Tmp() + "missing/a.txt"));
    // The missing parent folder is not created; the call fails instead.
    EXPECT_FALSE(fs::exists(Tmp() + "missing"));
}

TEST(IsFileWritable, CasesAndSideEffects) {
    const std::string tmp = Tmp();
    // Missing file in an existing folder: created, empty, and it stays.
    EXPECT_TRUE(IsFileWritable(tmp + "new.txt"));
    ASSERT_TRUE(fs::exists(tmp + "new.txt"));
    EXPECT_EQ(fs::file_size(tmp + "new.txt"), 0u);

    // Missing folder: false, nothing created.
    EXPECT_FALSE(IsFileWritable(tmp + "nofolder/x.txt"));
    EXPECT_FALSE(fs::exists(tmp + "nofolder"));

    // Ordinary file: true, unchanged.
    WriteFileBytes(tmp + "plain.txt", "abc\r\n");
    EXPECT_TRUE(IsFileWritable(tmp + "plain.txt"));
    EXPECT_EQ(ReadFileBytes(tmp + "plain.txt"), "abc\r\n");

    // Read-only (owner write bit clear): false even for root, unchanged.
    WriteFileBytes(tmp + "ro.txt", "keep");
    ASSERT_EQ(chmod((tmp + "ro.txt").c_str(), 0444), 0);
    EXPECT_FALSE(IsFileWritable(tmp + "ro.txt"));
    EXPECT_EQ(ReadFileBytes(tmp + "ro.txt"), "keep");

    // A folder is no file.
    fs::create_directory(tmp + "folder");
    EXPECT_FALSE(IsFileWritable(tmp + "folder"));
    // IsFilePresent holds only for a regular file, so a folder counts as absent.
    EXPECT_FALSE(IsFilePresent(tmp + "folder"));
    EXPECT_TRUE(IsFilePresent(tmp + "plain.txt"));
    EXPECT_FALSE(IsFilePresent(tmp + "absent.txt"));
}

TEST(GetUserDataDir, FollowsXdgDataHomeAndCreatesTheFolder) {
    const std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvel";
    EXPECT_EQ(GetUserDataDir(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // A second call, made once the folder exists, returns the same path.
    EXPECT_EQ(GetUserDataDir(), expected);
}

TEST(GetUserDataDir, FallsBackToHomeAndMakesAMissingBase) {
    unsetenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME");
    // Removing HOME/.local shows that every missing level of .local/share is created, not just the
    // last one.
    fs::remove_all(home + "/.local");
    EXPECT_EQ(GetUserDataDir(), home + "/.local/share/Quorvel");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/Quorvel"));
}

TEST(XdgBaseFolders, ARelativeOrEmptyValueIsIgnored) {
    const std::string home = std::getenv("HOME");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetUserConfigDir(), config);
    // Values that are empty or not absolute, "./x" among them, fall back to the defaults under
    // HOME.
    for (const char* value : {"relative/data", "", "./x"}) {
        SCOPED_TRACE(value);
        setenv("XDG_DATA_HOME", value, 1);
        setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(GetUserDataDir(), home + "/.local/share/Quorvel");
        EXPECT_EQ(GetUserConfigDir(), home + "/.config");
    }
    // A trailing slash on an absolute value is dropped from the returned path.
    setenv("XDG_CONFIG_HOME", "/abs/cfg/", 1);
    EXPECT_EQ(GetUserConfigDir(), "/abs/cfg");
}
