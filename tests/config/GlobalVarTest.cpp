/*
 * Checks how the settings record is loaded from and saved to the per-user setup.ini under
 * XDG_DATA_HOME. On a first start the load creates an empty file, and the save writes 29 keys in
 * six sections, each value scrambled with the settings key, CRLF line ends and owner-only
 * permissions. A save also applies the autorun and task settings through the startup object, and a
 * failed write applies neither. The tests also cover unchanged saves that keep the inode, loads
 * stopped by a broken value, paths that are no regular file, UTF-16 files and saves killed midway.
 */
#include "config/GlobalVar.h"

#include "ExampleInstallation.h"
#include "Hermetic.h"
#include "WindowFakes.h"

#include "common/FileHelpers.h"
#include "config/IniFile.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "platform/StartupIntegration.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads XDG_DATA_HOME, so it must be set whenever this is called; the load always uses this
// folder.
std::string DataDir() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvel"; }
std::string SetupIni() { return DataDir() + "/setup.ini"; }

// The default online message template as the first save is expected to write it; the $...$
// placeholders are stored as plain text.
const char* const kOnlineMessage =
    "zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio=$archivio$"
    "&procedura=onlinemsg&tipo_responso=2";

std::string Fixture(const std::string& name) { return std::string(QUORVEL_CONFIG_FIXTURES) + "/" + name; }

// A record in which every field differs from its default, saved to pathIni.
GlobalVar NonDefaultSettings(const std::string& pathIni) {
    // Each field differs from what a first start writes, so a save that dropped or defaulted any
    // field would show in the fixture comparisons.
    GlobalVar g;
    g.PrimoAvvio = false;
    g.Seriale = "T\xE9-01";
    g.OrigineTime = 0;
    g.OrigineTimeServer = "http://time.example.test/t.php";
    g.Modalita = 2;
    g.ConnessioneOnline = 3;
    g.AutoRun = false;
    g.Record = "aaaammgg,hhiiss";
    g.ScartoEntrata = -30;
    g.ScartoUscita = 15;
    g.DirIni = "/srv/q";
    // The save writes to PathIni, so the tests can aim a save at any file without touching the
    // per-user one.
    g.PathIni = pathIni;
    g.DirTrsn = "/srv/q/t";
    g.PathTrsn = "/srv/q/t/transactions.txt";
    g.DirBadge = "/srv/q/b";
    g.PathBadge = "/srv/q/b/badge.txt";
    g.CheckBadge = false;
    g.Master = "http://master.example.test";
    g.OnlineMessage = "msg.php?id=$id$";
    g.Database = "ARCH";
    g.ExportFTP = false;
    g.Host = "ftp.example.test";
    g.Port = 2121;
    g.Username = "user";
    g.Password = "s3cret!";
    g.Timeout = 5;
    g.PassiveMode = true;
    g.Dir = "in";
    g.SendTrsn = true;
    return g;
}

// Loads and saves once on a fresh machine, as the main window does at start.
GlobalVar FirstStart() {
    GlobalVar g;
    RecordingStartup startup;
    // The load creates the empty per-user file and fills in defaults, and the save writes them, so
    // later tests start from a complete file.
    LoadGlobalVar(g, ExampleInstallation());
    SaveGlobalVar(g, startup);
    return g;
}

}  // namespace

TEST(GlobalVar, FirstStartWritesEveryKeyWithItsDefaultScrambled) {
    GlobalVar g;
    LoadGlobalVar(g, ExampleInstallation());
    ASSERT_TRUE(IsFilePresent(SetupIni()));
    // A fresh machine gets an empty file, which the load reads as every setting at its default.
    EXPECT_EQ(fs::file_size(SetupIni()), 0u);
    EXPECT_EQ(g.PathIni, SetupIni());

    RecordingStartup startup;
    SaveGlobalVar(g, startup);
    // The applied settings come from the defaults: AutoRun 1 gives SetAutoRun(1) and SendTrsn 0
    // gives SetSendTasks(0).
    EXPECT_EQ(startup.applied, (std::vector<std::string>{"SetAutoRun(1)", "SetSendTasks(0)"}));

    const std::string data = DataDir();
    // Sections and keys must appear in exactly this order, with key names matching byte for byte
    // as listed.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> expected = {
        {"Generale",
         {{"PrimoAvvio", "1"},
          {"Seriale", ""},
          {"OrigineTime", "1"},
          {"OrigineTimeServer", "http://www.example.test/response_datetime.php?format=d/m/Y+H.i.s"},
          {"Modalita", "1"},
          {"ConnessioneOnline", "0"},
          {"AutoRun", "1"}}},
        {"Timbrature",
         {{"Record", "aaaammgg,hhiiss,v,c,b,00,0,1,mac"},
          {"ScartoEntrata", "0"},
          {"ScartoUscita", "0"},
          {"Checkbadge", "1"}}},
        {"FILE",
         {{"DirIni", data},
          {"PathIni", data + "/setup.ini"},
          {"DirTrsn", data},
          {"PathTrsn", data + "/transactions.txt"},
          {"DirBadge", data},
          {"PathBadge", data + "/badge.txt"}}},
        {"HTTP", {{"Master", "http://www.example.test"}, {"OnlneMessage", kOnlineMessage}, {"Database", ""}}},
        {"FTP",
         {{"ExportFTP", "1"},
          {"Host", "ftp://ftp.example.test"},
          {"Port", "21"},
          {"Username", "veltftpuser"},
          {"Password", "ftp-default"},
          {"Timeout", "30"},
          {"PassiveMode", "0"},
          {"Dir", ""}}},
        {"Task", {{"SendTrsn", "0"}}},
    };
    // Builds the expected bytes: each section header and each key=scrambled value line ends in
    // CRLF, with no blank line between sections.
    std::string file;
    std::size_t keys = 0;
    for (const auto& [section, entries] : expected) {
        file += "[" + section + "]\r\n";
        for (const auto& [key, plain] : entries) {
            file += key + "=" + ScrambleString(plain, kSettingsFileKey) + "\r\n";
            ++keys;
        }
    }
    // Six sections of 7, 4, 6, 3, 8 and 1 keys give 29, so this catches a key lost from the table.
    ASSERT_EQ(keys, 29u);
    EXPECT_EQ(ReadFileBytes(SetupIni()), file);
    EXPECT_EQ(fs::status(SetupIni()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Loading the written file gives the same record back.
    GlobalVar again;
    // A load followed by a save must reproduce the same bytes, so every default survives the round
    // trip.
    LoadGlobalVar(again, ExampleInstallation());
    RecordingStartup ignored;
    SaveGlobalVar(again, ignored);
    EXPECT_EQ(ReadFileBytes(SetupIni()), file);
}

TEST(GlobalVar, ChangedValuesSurviveSaveAndLoad) {
    GlobalVar g = FirstStart();
    g.CheckBadge = false;  // written as "Checkbadge", read as "CheckBadge"
    g.ScartoEntrata = -30;
    g.PassiveMode = true;
    g.AutoRun = false;
    g.SendTrsn = true;
    g.Seriale =
        "T\xE9"
        "01";  // Windows-1252 e-acute
    RecordingStartup startup;
    SaveGlobalVar(g, startup);
    // The changed values are applied: AutoRun false gives SetAutoRun(0) and SendTrsn true gives
    // SetSendTasks(1).
    EXPECT_EQ(startup.applied, (std::vector<std::string>{"SetAutoRun(0)", "SetSendTasks(1)"}));

    GlobalVar back;
    // Set to true first, so a false after the load can only come from the file's Checkbadge entry.
    back.CheckBadge = true;
    LoadGlobalVar(back, ExampleInstallation());
    EXPECT_FALSE(back.CheckBadge);
    EXPECT_EQ(back.ScartoEntrata, -30);
    EXPECT_TRUE(back.PassiveMode);
    EXPECT_FALSE(back.AutoRun);
    EXPECT_TRUE(back.SendTrsn);
    EXPECT_EQ(back.Seriale, g.Seriale);
    // After the rewrite the key keeps its written spelling and stays last in its section.
    EXPECT_EQ(IniFile(SetupIni()).ReadSectionKeys("Timbrature").back(), "Checkbadge");
}

// The main window saves at every showing: settings that did not change must
// leave the file alone (same inode: no replacement, no fsync), a changed one
// replaces it, and the system settings are applied either way.
TEST(GlobalVar, ASaveOfUnchangedSettingsReplacesNothing) {
    GlobalVar g = FirstStart();
    const auto inode = [] { return InodeOf(SetupIni()); };
    const auto before = inode();
    RecordingStartup startup;
    SaveGlobalVar(g, startup);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(startup.applied, (std::vector<std::string>{"SetAutoRun(1)", "SetSendTasks(0)"}));

    g.Seriale = "T02";
    SaveGlobalVar(g, startup);
    // A changed field gives a new inode: the file is replaced, not rewritten in place.
    EXPECT_NE(inode(), before);
    GlobalVar back;
    LoadGlobalVar(back, ExampleInstallation());
    EXPECT_EQ(back.Seriale, "T02");
}

TEST(GlobalVar, EmptyEntriesAndHandWrittenForms) {
    FirstStart();
    IniFile raw(SetupIni());
    // These entries are written raw, without the record, to test forms a save would never produce.
    raw.WriteString("HTTP", "Master", "");
    raw.WriteString("FTP", "Port", "");
    // A scrambled -1 for a boolean must read as true.
    raw.WriteString("FTP", "PassiveMode", ScrambleString("-1", kSettingsFileKey));
    // init_test is read into InitTest even though a first save does not write it.
    raw.WriteString("Generale", "init_test", ScrambleString("1", kSettingsFileKey));
    raw.UpdateFile();
    GlobalVar g;
    LoadGlobalVar(g, ExampleInstallation());
    EXPECT_EQ(g.Master, "");  // empty text entry: empty, not the default
    EXPECT_EQ(g.Port, 21);    // empty integer entry: the default
    EXPECT_TRUE(g.PassiveMode);
    EXPECT_TRUE(g.InitTest);
}

TEST(GlobalVar, ABrokenGroupStopsTheLoadAtItsKey) {
    GlobalVar saved = FirstStart();
    saved.Seriale = "T01";
    RecordingStartup startup;
    SaveGlobalVar(saved, startup);
    // Puts a bad value in place of Modalita; the thrown error quotes '$G1' as the part that is no
    // integer.
    IniFile(SetupIni()).WriteString("Generale", "Modalita", "$G1$00");

    GlobalVar g;
    // Values set before the load show how far it got: keys before the broken one are set, and it
    // and every later key keep these.
    g.Modalita = 77;
    g.Record = "previous";
    g.Master = "previous";
    g.Port = 77;
    g.SendTrsn = true;
    try {
        LoadGlobalVar(g, ExampleInstallation());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Unable to read " + SetupIni() + ": '$G1' is not a valid integer value");
    }
    EXPECT_TRUE(g.PrimoAvvio);  // read before the broken key
    EXPECT_EQ(g.Seriale, "T01");
    EXPECT_EQ(g.OrigineTimeServer, saved.OrigineTimeServer);
    EXPECT_EQ(g.Modalita, 77);  // the broken key and every later one untouched
    EXPECT_EQ(g.Record, "previous");
    EXPECT_EQ(g.Master, "previous");
    EXPECT_EQ(g.Port, 77);
    EXPECT_TRUE(g.SendTrsn);
}

// A setup.ini that is there but is no file to read stops the load with an
// error naming it, instead of every setting at its default (the default FTP
// host among them); nothing blocks on a FIFO, nothing reads /dev/zero.
TEST(GlobalVar, ASetupIniThatIsNoFileStopsTheLoad) {
    // Each case puts something other than a regular file at the setup.ini path.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"a FIFO", [] { ASSERT_EQ(::mkfifo(SetupIni().c_str(), 0600), 0); }},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", SetupIni()); }},
        {"a folder", [] { fs::create_directory(SetupIni()); }},
    };
    for (const auto& [label, make] : cases) {
        SCOPED_TRACE(label);
        // Makes sure the data folder exists before the entry is placed in it.
        fs::create_directories(DataDir());
        make();
        GlobalVar g;
        g.Host = "previous";
        try {
            LoadGlobalVar(g, ExampleInstallation());
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to read " + SetupIni() + ": not a file");
        }
        // The record keeps its old host, so the error comes before any value is read.
        EXPECT_EQ(g.Host, "previous");
        // Removes the FIFO, the link itself rather than /dev/zero, or the empty folder, which
        // frees the path for the next case.
        fs::remove(SetupIni());
    }
}

TEST(GlobalVar, SaveIntoAMissingFolderFailsBeforeAnySystemChange) {
    GlobalVar g = FirstStart();
    const std::string before = ReadFileBytes(SetupIni());
    // A target whose folder does not exist.
    g.PathIni = GetTempDirectory() + "missing/setup.ini";
    RecordingStartup startup;
    try {
        SaveGlobalVar(g, startup);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + g.PathIni);
    }
    // The file is written before the startup settings are applied, so a failed write applies
    // neither of them.
    EXPECT_TRUE(startup.applied.empty());
    // No folder is created for the target.
    EXPECT_FALSE(fs::exists(GetTempDirectory() + "missing"));
    // The per-user file keeps its old bytes.
    EXPECT_EQ(ReadFileBytes(SetupIni()), before);
}

TEST(GlobalVar, LoadAlwaysReadsThePerUserFile) {
    GlobalVar g = FirstStart();
    const std::string other = GetTempDirectory() + "elsewhere";
    fs::create_directory(other);
    g.DirIni = other;
    g.PathIni = other + "/setup.ini";
    g.Seriale = "ELSEWHERE";
    RecordingStartup startup;
    SaveGlobalVar(g, startup);
    ASSERT_TRUE(IsFilePresent(other + "/setup.ini"));

    GlobalVar loaded;
    LoadGlobalVar(loaded, ExampleInstallation());
    // DirIni and PathIni in the record only steer where a save writes; the load reads the per-user
    // file, where Seriale is still the empty default.
    EXPECT_EQ(loaded.Seriale, "");
    // The load resets PathIni to the per-user path.
    EXPECT_EQ(loaded.PathIni, SetupIni());
}

// The expected bytes were produced by the save that replaced the file once per
// key; saving in one replacement must give the same file.
TEST(GlobalVar, SaveOverAHandEditedFileGivesTheSameBytesAsEver) {
    const std::string path = GetTempDirectory() + "setup.ini";
    // Works on a copy, so the fixture itself is never changed.
    WriteFileBytes(path, ReadFileBytes(Fixture("setup-handedited.ini")));
    RecordingStartup startup;
    SaveGlobalVar(NonDefaultSettings(path), startup);
    std::string expected = ReadFileBytes(Fixture("setup-handedited-saved.ini"));
    // The placeholder "@PATHINI@" is 9 characters long; the save stores the scrambled temporary
    // path there, and that path depends on the temporary folder.
    expected.replace(expected.find("@PATHINI@"), 9, ScrambleString(path, kSettingsFileKey));
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// Notepad's "Unicode" (UTF-16 LE with its mark): read as the single-byte
// file, and saved back in UTF-16 LE, the same bytes as ever converted.
TEST(GlobalVar, AUtf16SetupIniIsReadAndSavedInUtf16) {
    // Widens text by following each byte with a zero byte, which is the UTF-16 LE form wherever
    // the byte value equals the code point.
    const auto utf16 = [](const std::string& ascii) {
        std::string wide;
        for (char c : ascii) wide += std::string{c, '\0'};
        return wide;
    };
    const std::string path = GetTempDirectory() + "setup.ini";
    WriteFileBytes(path, ReadFileBytes(Fixture("setup-handedited-utf16.ini")));
    const IniFile plain(Fixture("setup-handedited.ini"));
    const IniFile wide(path);
    // The UTF-16 file must give the same sections, keys and values as the single-byte fixture,
    // with "default" showing any key one of them lacks.
    EXPECT_EQ(wide.ReadSections(), plain.ReadSections());
    for (const std::string& section : plain.ReadSections()) {
        EXPECT_EQ(wide.ReadSectionKeys(section), plain.ReadSectionKeys(section));
        for (const std::string& key : plain.ReadSectionKeys(section))
            EXPECT_EQ(wide.ReadString(section, key, "default"), plain.ReadString(section, key, "default")) << key;
    }
    EXPECT_EQ(SettingsFile(path).ReadString("Generale", "PrimoAvvio", "default"),
              SettingsFile(Fixture("setup-handedited.ini")).ReadString("Generale", "PrimoAvvio", "default"));

    RecordingStartup startup;
    SaveGlobalVar(NonDefaultSettings(path), startup);
    std::string expected = ReadFileBytes(Fixture("setup-handedited-saved.ini"));
    expected.replace(expected.find("@PATHINI@"), 9, ScrambleString(path, kSettingsFileKey));
    // The byte order mark FF FE comes first, then the single-byte save widened.
    EXPECT_EQ(ReadFileBytes(path), "\xFF\xFE" + utf16(expected));
}

// A second process saves in a loop and is killed at varied moments: the file
// always holds one whole save, and the next save clears what the killed one left.
TEST(GlobalVar, AKilledSaveLeavesAllOldOrAllNewSettings) {
    // A folder of its own, so any file left beside setup.ini can be counted.
    const std::string dir = GetTempDirectory() + "kill";
    fs::create_directory(dir);
    const std::string path = dir + "/setup.ini";
    const GlobalVar a = NonDefaultSettings(path);
    GlobalVar b = a;
    b.Seriale = "T02";
    b.Host = "ftp://other.example.test";
    b.Password = "another secret";
    b.Dir = "out";
    RecordingStartup startup;
    SaveGlobalVar(a, startup);
    const std::string bytesA = ReadFileBytes(path);
    SaveGlobalVar(b, startup);
    const std::string bytesB = ReadFileBytes(path);
    // The two saves must differ, or the mixed-file check below could not tell them apart.
    ASSERT_NE(bytesA, bytesB);

    int interrupted = 0;
    for (int round = 0; round < 60; ++round) {
        int ready[2];
        // The pipe signals when the child's first save has finished, so every kill lands after a
        // complete file exists.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            RecordingStartup ignored;
            try {
                for (int i = 0; i < 100000; ++i) {  // bounded, should the parent die
                    SaveGlobalVar(i % 2 == 0 ? a : b, ignored);
                    if (i == 0) ::close(ready[1]);
                    ignored.applied.clear();
                }
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte;
        // The read returns 0 once the child closes the last write end. The sleep that follows
        // varies with the round, from 0 to 3999 µs: round 1 waits 173 µs and round 30 waits 5190 %
        // 4000 = 1190 µs, to reach different points of a save.
        ASSERT_EQ(::read(ready[0], &byte, 1), 0);  // the child finished its first save
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(round * 173 % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that ended on its own would mean no save was interrupted in this round.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child ended on its own";

        const std::string bytes = ReadFileBytes(path);
        // Any other content would be a mix of two saves.
        ASSERT_TRUE(bytes == bytesA || bytes == bytesB) << "round " << round << ": a mixed file";
        // An extra entry is a temporary file from the killed save; it is counted, not failed.
        if (FolderEntries(dir).size() > 1) ++interrupted;
        SaveGlobalVar(b, startup);
        // The next save must remove any such leftover and leave only setup.ini.
        ASSERT_EQ(FolderEntries(dir), std::vector<std::string>{"setup.ini"}) << "round " << round;
    }
    std::cout << interrupted << " of 60 kills left a temporary file\n";
}
