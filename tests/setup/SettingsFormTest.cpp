/*
 * Tests the settings-form layer. CheckSettingsForm validates a map from GlobalVar fields to texts
 * and returns either a problem message or nullopt. WriteSettingsForm stores the form into the
 * scrambled file at SettingsFormTarget and returns the stored init_test, read back. ValidForm
 * supplies a form that passes, and each check case alters one field of it. PlainEntries
 * unscrambles the written file in its own order, so both the key order and the value conversions
 * can be compared. The check also reads a stored init_test, so a bad stored value blocks it even
 * when every field is valid.
 */
#include "setup/SettingsForm.h"

#include "Hermetic.h"
#include "StoredSettings.h"

#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/ScrambledIni.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// One character over the 341-character limit that the messages name: 342 sevens.
const std::string kLong(342, '7');
const std::string kTooLong = "ERRORE: il valore di \"Seriale\" supera i 341 caratteri";
const std::string kControl = "ERRORE: il valore di \"Seriale\" contiene un a capo o un carattere di controllo";

// A form as an untouched settings window over a first start would hold it.
SettingsForm ValidForm() {
    SettingsForm f;
    f[&GlobalVar::Seriale] = "000123";
    f[&GlobalVar::OrigineTime] = "1";
    f[&GlobalVar::OrigineTimeServer] = "http://time.example/now";
    f[&GlobalVar::Modalita] = "1";
    f[&GlobalVar::ConnessioneOnline] = "0";
    f[&GlobalVar::InitTest] = "1";  // shown, never written
    f[&GlobalVar::AutoRun] = "1";
    f[&GlobalVar::Record] = "aaaammgg,hhiiss,v,c,b,00,0,1,mac";
    f[&GlobalVar::ScartoEntrata] = "-30";
    f[&GlobalVar::ScartoUscita] = "0";
    f[&GlobalVar::CheckBadge] = "1";
    // The user data folder exists, so the write check on setup.ini inside it passes.
    f[&GlobalVar::DirIni] = GetUserDataDir();
    f[&GlobalVar::DirTrsn] = GetUserDataDir();
    f[&GlobalVar::DirBadge] = GetUserDataDir();
    f[&GlobalVar::Master] = "http://master.example";
    f[&GlobalVar::OnlineMessage] = "zep_onlinemsg.php?trsn=$trsn$";
    f[&GlobalVar::Database] = "stipendi";
    f[&GlobalVar::ExportFTP] = "0";
    f[&GlobalVar::Host] = "ftp://ftp.example";
    f[&GlobalVar::Port] = "";
    f[&GlobalVar::Username] = "veltftpuser";
    f[&GlobalVar::Password] = "pw";
    f[&GlobalVar::Timeout] = "30";
    f[&GlobalVar::PassiveMode] = "1";
    f[&GlobalVar::Dir] = "in";
    f[&GlobalVar::SendTrsn] = "1";
    return f;
}

// "Key=plain value" lines of a scrambled file, in the file's order.
std::vector<std::string> PlainEntries(const std::string& path) {
    std::vector<std::string> entries;
    // StoredEntries yields "Section/Key" names, so each entry reads like
    // "Generale/Seriale=000123".
    for (const auto& [name, value] : StoredEntries(path)) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

// For the long path case: "/" plus 330 letters is 331 characters, under 341. PathTrsn then appends
// "/transactions.txt", 17 more characters, which gives 348 and triggers the message for PathTrsn
// rather than DirTrsn.
TEST(SettingsForm, ChecksEverythingBeforeWriting) {
    const std::string missing = GetTempDirectory() + "nowhere";
    const struct {
        const char* what;
        std::function<void(SettingsForm&)> change;
        std::string expected;
    } cases[] = {
        {"offset of letters", [](SettingsForm& f) { f[&GlobalVar::ScartoEntrata] = "abc"; },
         "'abc' is not a valid integer value"},
        {"empty offset", [](SettingsForm& f) { f[&GlobalVar::ScartoUscita] = ""; }, "'' is not a valid integer value"},
        {"missing folder", [&](SettingsForm& f) { f[&GlobalVar::DirIni] = missing; },
         "Unable to write to " + missing + "/setup.ini"},
        {"line break in Seriale", [](SettingsForm& f) { f[&GlobalVar::Seriale] = "1\r\n2"; }, kControl},
        {"long Seriale", [](SettingsForm& f) { f[&GlobalVar::Seriale] = kLong; }, kTooLong},
        {"control character in the password", [](SettingsForm& f) { f[&GlobalVar::Password] = "a\x1b"; },
         "ERRORE: il valore di \"Password\" contiene un a capo o un carattere di controllo"},
        {"long template", [](SettingsForm& f) { f[&GlobalVar::OnlineMessage] = kLong; },
         "ERRORE: il valore di \"OnlneMessage\" supera i 341 caratteri"},
        // The folder fits, the path built from it does not.
        {"long path", [](SettingsForm& f) { f[&GlobalVar::DirTrsn] = "/" + std::string(330, 'd'); },
         "ERRORE: il valore di \"PathTrsn\" supera i 341 caratteri"},
    };
    // Each case starts from a fresh valid form, so the expected message comes from that one change
    // alone.
    for (const auto& c : cases) {
        SettingsForm form = ValidForm();
        c.change(form);
        EXPECT_EQ(CheckSettingsForm(form), c.expected) << c.what;
    }
    EXPECT_EQ(CheckSettingsForm(ValidForm()), std::nullopt);
    EXPECT_FALSE(IsFilePresent(SettingsFormTarget(ValidForm())));  // checking writes nothing

    // A stored init_test that is not a boolean text, or not even readable.
    ScrambledIni ini(SettingsFormTarget(ValidForm()));
    // Uses the same key as the form and writes into the very file the form would write, so the
    // check finds this init_test stored.
    ini.SetKey(kSettingsFileKey);
    ini.WriteString("Generale", "init_test", "forse");
    ini.UpdateFile();
    EXPECT_EQ(CheckSettingsForm(ValidForm()), "'forse' is not a valid boolean value");
    // Written as plain INI text that bypasses the scramble; the check then reports an integer
    // parse failure rather than a boolean one.
    IniFile(ini.FileName()).WriteString("Generale", "init_test", "$41$Z0");
    EXPECT_EQ(CheckSettingsForm(ValidForm()), "'$Z0' is not a valid integer value");
}

TEST(SettingsForm, WritesTheKeysInOrderAndReadsInitTestBack) {
    SettingsForm form = ValidForm();
    EXPECT_FALSE(WriteSettingsForm(form));  // no init_test: "false"
    const std::string dir = GetUserDataDir();
    // InitTest is absent from this list although the form holds it, and PassiveMode "1" is stored
    // as "-1". PathIni, PathTrsn and PathBadge are derived by appending fixed file names to the
    // three folders.
    const std::vector<std::string> expected = {
        "Generale/Seriale=000123",
        "Generale/OrigineTime=1",
        "Generale/OrigineTimeServer=http://time.example/now",
        "Generale/Modalita=1",
        "Generale/ConnessioneOnline=0",
        "Generale/AutoRun=1",
        "Timbrature/Record=aaaammgg,hhiiss,v,c,b,00,0,1,mac",
        "Timbrature/ScartoEntrata=-30",
        "Timbrature/ScartoUscita=0",
        "Timbrature/Checkbadge=1",
        "FILE/DirIni=" + dir,
        "FILE/DirTrsn=" + dir,
        "FILE/DirBadge=" + dir,
        "FILE/PathIni=" + dir + "/setup.ini",
        "FILE/PathTrsn=" + dir + "/transactions.txt",
        "FILE/PathBadge=" + dir + "/badge.txt",
        "HTTP/Master=http://master.example",
        "HTTP/OnlneMessage=zep_onlinemsg.php?trsn=$trsn$",
        "HTTP/Database=stipendi",
        "FTP/ExportFTP=0",
        "FTP/Host=ftp://ftp.example",
        "FTP/Port=",
        "FTP/Username=veltftpuser",
        "FTP/Password=pw",
        "FTP/Timeout=30",
        "FTP/PassiveMode=-1",
        "FTP/Dir=in",
        "Task/SendTrsn=1",
    };
    // Compared as a vector, so the order of sections and keys in the file counts as well as the
    // values.
    EXPECT_EQ(PlainEntries(SettingsFormTarget(form)), expected);

    {
        // Scoped so that this ScrambledIni writes its file and is destroyed before the form writes
        // the same file.
        ScrambledIni ini(SettingsFormTarget(form));
        ini.SetKey(kSettingsFileKey);
        ini.WriteString("Generale", "init_test", "TRUE");
        ini.UpdateFile();
    }
    form[&GlobalVar::PassiveMode] = "0";
    // The stored init_test is now "TRUE", so the read-back returns true even though the form never
    // writes that key.
    EXPECT_TRUE(WriteSettingsForm(form));
    ScrambledIni ini(SettingsFormTarget(form));
    ini.SetKey(kSettingsFileKey);
    // An unchecked box is stored as plain "0", unlike the "-1" of a checked one.
    EXPECT_EQ(ini.ReadString("FTP", "PassiveMode", ""), "0");
    EXPECT_EQ(ini.ReadString("Generale", "init_test", ""), "TRUE");  // read, never written
}
