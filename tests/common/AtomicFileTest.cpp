#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Hermetic.h"
#include "common/AtomicFile.h"
#include "common/FileHelpers.h"

namespace fs = std::filesystem;

// While the new content is being written the folder shows only the old
// file: a writer killed then leaves nothing behind (not even a temporary
// file holding half a settings file). The new file keeps the old one's
// permission bits, or takes the given ones.
TEST(ReplaceFileWith, NothingNamedWhileWritingAndTheModeIsKept) {
    struct Case {
        const char* name;
        bool existing;
        mode_t expectedMode;
    };
    for (const Case& c : {Case{"replaced", true, 0640}, Case{"created", false, 0600}}) {
        SCOPED_TRACE(c.name);
        const std::string dir = GetTempDirectory() + c.name;
        fs::create_directory(dir);
        const std::string path = dir + "/badge.txt";
        if (c.existing) {
            WriteFileBytes(path, "old\r\n");
            ::chmod(path.c_str(), 0640);
        }
        std::vector<std::string> seenWhileWriting;
        ASSERT_TRUE(ReplaceFileWith(path, 0600, [&](int fd) {
            seenWhileWriting = FolderEntries(dir);
            return WriteAll(fd, "new\r\n");
        }));
        EXPECT_EQ(seenWhileWriting, c.existing ? std::vector<std::string>{"badge.txt"} : std::vector<std::string>{});
        EXPECT_EQ(ReadFileBytes(path), "new\r\n");
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"badge.txt"});
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode);
    }
}

// A write that fails leaves the old file as it was and nothing else.
TEST(ReplaceFileWith, AFailedWriteLeavesTheOldFileAlone) {
    const std::string dir = GetTempDirectory() + "failed";
    fs::create_directory(dir);
    const std::string path = dir + "/setup.ini";
    WriteFileBytes(path, "[S]\r\nK=old\r\n");
    EXPECT_FALSE(ReplaceFileWith(path, 0600, [](int fd) { return WriteAll(fd, "[S]\r\nK=ha") && false; }));
    EXPECT_EQ(ReadFileBytes(path), "[S]\r\nK=old\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"setup.ini"});
}
