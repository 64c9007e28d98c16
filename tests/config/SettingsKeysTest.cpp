// The keys' table against the record, the file a first start writes, and a
// row that exists only in a test's table.
#include "config/SettingsKeys.h"

#include "ExampleInstallation.h"
#include "Hermetic.h"
#include "StoredSettings.h"
#include "WindowFakes.h"

#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "config/SettingsCheck.h"
#include "config/StrToInt.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <vector>

namespace {

// The address of every field of the record, in its order. The structured
// binding fails to build when a field is added or removed: add or remove
// its row in the table and its name here.
std::vector<const void*> FieldsOf(GlobalVar& g) {
    auto& [PrimoAvvio, Seriale, OrigineTime, OrigineTimeServer, Modalita, ConnessioneOnline, InitTest, AutoRun, Record,
           ScartoEntrata, ScartoUscita, DirIni, PathIni, DirTrsn, PathTrsn, DirBadge, PathBadge, CheckBadge, Master,
           OnlineMessage, Database, ExportFTP, Host, Port, Username, Password, Timeout, PassiveMode, Dir, SendTrsn] = g;
    return {&PrimoAvvio, &Seriale,       &OrigineTime, &OrigineTimeServer, &Modalita,     &ConnessioneOnline,
            &InitTest,   &AutoRun,       &Record,      &ScartoEntrata,     &ScartoUscita, &DirIni,
            &PathIni,    &DirTrsn,       &PathTrsn,    &DirBadge,          &PathBadge,    &CheckBadge,
            &Master,     &OnlineMessage, &Database,    &ExportFTP,         &Host,         &Port,
            &Username,   &Password,      &Timeout,     &PassiveMode,       &Dir,          &SendTrsn};
}

const void* FieldAddress(const SettingKey& key, GlobalVar& g) {
    return std::visit([&](auto GlobalVar::*field) -> const void* { return &(g.*field); }, key.field);
}

// A default of the key's kind, as the load and the restore button take it.
bool IsDefaultOfItsKind(const SettingKey& key, const char* text) {
    switch (key.Kind()) {
        case SettingKind::Boolean: return std::string(text) == "true" || std::string(text) == "false";
        case SettingKind::Integer: return TryStrToInt(text).has_value();
        case SettingKind::Text: return true;
    }
    return false;
}

}  // namespace

TEST(SettingsKeys, OneRowPerFieldOfTheRecordInItsOrder) {
    GlobalVar g;
    const std::vector<const void*> fields = FieldsOf(g);
    const auto keys = SettingsKeys();
    ASSERT_EQ(keys.size(), fields.size()) << "a field without its row, or a row without its field";
    std::set<std::string> names;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const SettingKey& key = keys[i];
        EXPECT_EQ(FieldAddress(key, g), fields[i]) << key.key;
        EXPECT_TRUE(names.insert(std::string(key.section) + "/" + key.WrittenKey()).second) << key.key;
        EXPECT_TRUE(IsDefaultOfItsKind(key, key.loadDefault)) << key.key;
        if (key.restoreDefault) {
            EXPECT_TRUE(IsDefaultOfItsKind(key, key.restoreDefault)) << key.key;
            EXPECT_TRUE(key.Has(kInSettingsWindow)) << key.key << ": a restore default without a control";
        }
        EXPECT_EQ(FindSettingKey(key.section, key.key), &key);
        EXPECT_EQ(FindSettingKey(key.section, key.WrittenKey()), &key);
    }
}

TEST(SettingsKeys, DefaultsFillTheirPlaceholdersOnce) {
    const SettingDefaults defaults{"h{FtpHost}", "f", "p", "/d"};
    EXPECT_EQ(DefaultText("http://{HttpHost}/x", defaults), "http://h{FtpHost}/x");
    EXPECT_EQ(DefaultText("{DataDir}/setup.ini", defaults), "/d/setup.ini");
    EXPECT_EQ(DefaultText("{FtpPassword}{Unknown}$id$", defaults), "p{Unknown}$id$");
}

// The file a first start wrote before the table (the fixture: its plain
// values, the data folder as @DATA@): every key, in order, byte for byte.
TEST(SettingsKeys, AFirstStartWritesTheSameFileAsBefore) {
    GlobalVar g;
    LoadGlobalVar(g, ExampleInstallation());
    NoStartup startup;
    SaveGlobalVar(g, startup);

    std::istringstream fixture(ReadFileBytes(std::string(QUORVEL_CONFIG_FIXTURES) + "/setup-first-start-plain.txt"));
    std::string expected;
    for (std::string line; std::getline(fixture, line);) {
        const auto equals = line.find('=');
        if (line.starts_with("[") || equals == std::string::npos) {
            expected += line + "\r\n";
            continue;
        }
        std::string plain = line.substr(equals + 1);
        if (const auto at = plain.find("@DATA@"); at != std::string::npos) plain.replace(at, 6, g.DirIni);
        expected += line.substr(0, equals + 1) + ScrambleString(plain, kSettingsFileKey) + "\r\n";
    }
    EXPECT_EQ(ReadFileBytes(g.PathIni), expected);
}

// A key that exists only in a test's table goes through the load, the save
// and the checks as the program's own keys do: here the entry offset's field
// under a key of its own.
TEST(SettingsKeys, ARowOnlyInTheTableIsLoadedSavedAndChecked) {
    std::vector<SettingKey> keys(SettingsKeys().begin(), SettingsKeys().end());
    for (SettingKey& key : keys)
        if (key.field == SettingField(&GlobalVar::ScartoEntrata))
            key = {"Prova", "Anticipo", nullptr, &GlobalVar::ScartoEntrata, "5", "7", kInSettingsWindow};

    GlobalVar g;
    LoadGlobalVar(g, ExampleInstallation(), keys);
    EXPECT_EQ(g.ScartoEntrata, 5);  // the row's load default
    NoStartup startup;
    SaveGlobalVar(g, startup, keys);
    EXPECT_EQ(StoredValue(g.PathIni, "Prova", "Anticipo"), "5");
    EXPECT_EQ(StoredValue(g.PathIni, "Timbrature", "ScartoEntrata"), "<missing>");

    {
        SettingsFile ini(g.PathIni);
        ini.WriteString("Prova", "anticipo", "-9");
        ini.UpdateFile();
    }
    LoadGlobalVar(g, ExampleInstallation(), keys);
    EXPECT_EQ(g.ScartoEntrata, -9);

    EXPECT_EQ(KindOfSetting("prova", "ANTICIPO", keys), SettingKind::Integer);
    EXPECT_EQ(CheckSetting("Prova", "Anticipo", "x", keys), "'x' is not a valid integer value");
    EXPECT_EQ(CheckSetting("Prova", "Anticipo", "x"), std::nullopt);  // not a key of the program's table
}
