// The start-with-session entry and the schtasks texts handed to the scheduler.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Hermetic.h"
#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "platform/LinuxStartupIntegration.h"
#include "platform/SendTasks.h"
#include "platform/XdgAutostart.h"

namespace fs = std::filesystem;

namespace {

// The path holds a blank, so the tests see how it is quoted, both in the desktop entry's Exec line
// and inside the scheduler texts.
const char kProgram[] = "/opt/Quorvel Terminal/bin/quorvel";

// Each Apply call is kept whole as one entry of calls, so a test can check how many times the
// texts were handed over, and each list in its order.
struct RecordingScheduler final : TaskScheduler {
    std::vector<std::vector<std::string>> calls;
    void Apply(std::vector<std::string> texts) override { calls.push_back(std::move(texts)); }
};

// Both paths follow GetUserConfigDir(), so the test and the XdgAutostart it builds read and write
// the same folder.
std::string AutostartFolder() { return GetUserConfigDir() + "/autostart"; }
std::string EntryFile() { return AutostartFolder() + "/Quorvel.desktop"; }

// The message of what `action` throws; empty when it throws nothing.
template <typename F>
std::string Thrown(F action) {
    // Only std::runtime_error is caught; any other exception fails the test. Because an action
    // that throws nothing yields an empty string, expecting "" means the call was silent.
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace

TEST(SendTasks, BuildsTheSchedulerTextsInOrderWithThePathBetweenTheParts) {
    RecordingScheduler scheduler;
    // Each SetSendTasks call makes exactly one Apply call, so turning on and then off gives two
    // recorded lists.
    LinuxStartupIntegration startup(kProgram, XdgAutostart(AutostartFolder(), kProgram), scheduler);
    startup.SetSendTasks(true);
    startup.SetSendTasks(false);

    ASSERT_EQ(scheduler.calls.size(), 2u);
    // Turning on sends a delete before each create, so a task already there under that name is
    // replaced rather than left beside the new one. Two tasks make four texts, with the quoted
    // program path inside each /tr value.
    EXPECT_EQ(scheduler.calls[0],
              (std::vector<std::string>{
                  R"(/delete /f /tn "send_trsn_6h")",
                  R"(/create /tn "send_trsn_6h" /tr "\"/opt/Quorvel Terminal/bin/quorvel\" "ciao  /sc ONLOGON /ru "System")",
                  R"(/delete /f /tn "send_trsn_logon")",
                  R"(/create /tn "send_trsn_logon" /tr "\"/opt/Quorvel Terminal/bin/quorvel\" "ciao  /sc MINUTE /mo 360 /ru "System")",
              }));
    // Turning off sends only the two deletes, in the reverse order of their creation.
    EXPECT_EQ(scheduler.calls[1],
              (std::vector<std::string>{R"(/delete /f /tn "send_trsn_logon")", R"(/delete /f /tn "send_trsn_6h")"}));
}

TEST(Autostart, TrueWritesOneEntryWithTheCurrentPathFalseRemovesIt) {
    const std::string expected =
        "[Desktop Entry]\nType=Application\nName=Quorvel\nExec=\"/opt/Quorvel Terminal/bin/quorvel\"\n";
    XdgAutostart autostart(AutostartFolder(), kProgram);
    EXPECT_FALSE(autostart.HasEntry());

    autostart.Set(true);  // the folder is created too
    EXPECT_EQ(ReadFileBytes(EntryFile()), expected);
    EXPECT_TRUE(autostart.HasEntry());
    // The entry is made 0644: owner read and write, group and others read only.
    EXPECT_EQ(fs::status(EntryFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // True again: the same entry, not even rewritten.
    const auto before = InodeOf(EntryFile());
    // The same content again leaves the inode as it was, so the file is not replaced.
    autostart.Set(true);
    EXPECT_EQ(InodeOf(EntryFile()), before);
    EXPECT_EQ(ReadFileBytes(EntryFile()), expected);

    // A program that moved: still one entry, with the new path.
    XdgAutostart(AutostartFolder(), "/usr/bin/quorvel").Set(true);
    // A path without blanks goes into Exec unquoted.
    EXPECT_EQ(ReadFileBytes(EntryFile()), "[Desktop Entry]\nType=Application\nName=Quorvel\nExec=/usr/bin/quorvel\n");
    // The moved program overwrote the same file name, so the folder still holds one file.
    EXPECT_EQ(std::distance(fs::directory_iterator(AutostartFolder()), fs::directory_iterator()), 1);

    autostart.Set(false);
    EXPECT_FALSE(fs::exists(EntryFile()));
    EXPECT_FALSE(autostart.HasEntry());
    EXPECT_EQ(Thrown([&] { autostart.Set(false); }), "");  // none there: silent
    // Removing an entry from a folder that does not exist is as silent as removing one that is
    // missing.
    EXPECT_EQ(Thrown([] { XdgAutostart("/nonexistent-quorvel/autostart", kProgram).Set(false); }), "");
}

TEST(Autostart, ExecQuotesAndEscapesByTheDesktopEntryRules) {
    struct Case {
        std::string path;
        std::string exec;
    };
    // Each case pairs a program path with the Exec value DesktopExecValue must give for it. Quotes
    // appear only when the path holds a blank, quote, backslash or similar character, as the first
    // two cases show.
    const std::vector<Case> cases = {
        {"/usr/bin/quorvel", "/usr/bin/quorvel"},
        {"/opt/my clock/quorvel", R"("/opt/my clock/quorvel")"},
        // Inside quotes " ` $ \ take a backslash, then every backslash of the
        // value is doubled; "%" is always written "%%".
        {R"(/opt/a$b"c`d\e/q)", R"("/opt/a\\$b\\"c\\`d\\\\e/q")"},
        {"/opt/100%/q", "/opt/100%%/q"},
        {"/opt/it's/q", R"("/opt/it's/q")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DesktopExecValue(c.path), c.exec);
    }
}

TEST(Autostart, HasEntryNeedsANonEmptyExec) {
    // The first file has an empty Exec and counts as no entry. The second has no Type, puts Exec
    // before Name and lacks a final line end, yet it counts.
    fs::create_directories(AutostartFolder());
    XdgAutostart autostart(AutostartFolder(), kProgram);
    WriteFileBytes(EntryFile(), "[Desktop Entry]\nType=Application\nExec=\n");
    EXPECT_FALSE(autostart.HasEntry());
    WriteFileBytes(EntryFile(), "[Desktop Entry]\nExec=/somewhere/else\nName=Quorvel");
    EXPECT_TRUE(autostart.HasEntry());
}

TEST(Autostart, FolderOrEntryThatCannotBeMadeRaisesAndSaveSkipsTheTasks) {
    // The autostart folder is a file: it cannot be created.
    WriteFileBytes(AutostartFolder(), "not a folder");
    RecordingScheduler scheduler;
    LinuxStartupIntegration startup(kProgram, XdgAutostart(AutostartFolder(), kProgram), scheduler);
    // The error names the folder that could not be made.
    EXPECT_EQ(Thrown([&] { startup.SetAutoRun(true); }), "Failed to create key " + AutostartFolder());

    InstallationSettings installation;
    GlobalVar g;
    LoadGlobalVar(g, installation);
    g.AutoRun = true;
    g.SendTrsn = true;
    // The autostart failure ends the save before any scheduler text is sent, so calls stays empty
    // even with SendTrsn set.
    EXPECT_EQ(Thrown([&] { SaveGlobalVar(g, startup); }), "Failed to create key " + AutostartFolder());
    EXPECT_TRUE(scheduler.calls.empty());

    // The entry's name is taken by a folder: it cannot be written.
    fs::remove(AutostartFolder());
    // An empty folder now sits at the entry's path, so the folder exists but the file cannot be
    // written.
    fs::create_directories(EntryFile());
    EXPECT_EQ(Thrown([&] { startup.SetAutoRun(true); }), "Failed to set data for '" + EntryFile() + "'");
    EXPECT_FALSE(startup.HasAutoRunEntry());
    // Switching off with a folder in the entry's place does not throw.
    EXPECT_EQ(Thrown([&] { startup.SetAutoRun(false); }), "");
}
