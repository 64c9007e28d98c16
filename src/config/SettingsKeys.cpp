#include "config/SettingsKeys.h"

#include "common/TextHelpers.h"
#include "config/IniFile.h"
#include "config/Installation.h"
#include "config/StrToInt.h"

#include <array>
#include <stdexcept>

namespace {

constexpr unsigned kWindow = kInSettingsWindow;

constexpr const char* kOnlineMessage =
    "zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio=$archivio$"
    "&procedura=onlinemsg&tipo_responso=2";

// Where the two defaults differ: the restore button sets the clock up with
// the archive "stipendi" and the sending by scheduled task (SendTrsn) in
// place of the running program's own (ExportFTP); a first start leaves the
// archive to the wizard and sends from the program.
// Columns: section, key, written as (nullptr: as the key), field, load
// default, restore default (nullptr: left alone), flags.
constexpr std::array kKeys = std::to_array<SettingKey>({
    {"Generale", "PrimoAvvio", nullptr, &GlobalVar::PrimoAvvio, "true", nullptr, 0},
    // The terminal's serial is kept by the restore button.
    {"Generale", "Seriale", nullptr, &GlobalVar::Seriale, "", nullptr, kWindow | kInWizard},
    {"Generale", "OrigineTime", nullptr, &GlobalVar::OrigineTime, "1", "1", kWindow},
    {"Generale", "OrigineTimeServer", nullptr, &GlobalVar::OrigineTimeServer,
     "http://{HttpHost}/response_datetime.php?format=d/m/Y+H.i.s",
     "http://{HttpHost}/response_datetime.php?format=d/m/Y+H.i.s", kWindow},
    {"Generale", "Modalita", nullptr, &GlobalVar::Modalita, "1", "1", kWindow | kInWizard},
    {"Generale", "ConnessioneOnline", nullptr, &GlobalVar::ConnessioneOnline, "0", "0", kWindow},
    // Shown but never saved: after SALVA its box shows what the file holds,
    // so the restore button's tick does not last.
    {"Generale", "init_test", nullptr, &GlobalVar::InitTest, "false", "true", kWindow | kNeverWritten},
    {"Generale", "AutoRun", nullptr, &GlobalVar::AutoRun, "true", "true", kWindow},
    // Stored and shown (in a hidden group), read by nothing else.
    {"Timbrature", "Record", nullptr, &GlobalVar::Record, "aaaammgg,hhiiss,v,c,b,00,0,1,mac",
     "aaaammgg,hhiiss,v,c,b,00,0,1,mac", kWindow},
    {"Timbrature", "ScartoEntrata", nullptr, &GlobalVar::ScartoEntrata, "0", "0", kWindow},
    {"Timbrature", "ScartoUscita", nullptr, &GlobalVar::ScartoUscita, "0", "0", kWindow},
    // The paths are not shown: SALVA builds them from the folders.
    {"FILE", "DirIni", nullptr, &GlobalVar::DirIni, "{DataDir}", "{DataDir}", kWindow},
    {"FILE", "PathIni", nullptr, &GlobalVar::PathIni, "{DataDir}/setup.ini", nullptr, 0},
    {"FILE", "DirTrsn", nullptr, &GlobalVar::DirTrsn, "{DataDir}", "{DataDir}", kWindow},
    {"FILE", "PathTrsn", nullptr, &GlobalVar::PathTrsn, "{DataDir}/transactions.txt", nullptr, 0},
    {"FILE", "DirBadge", nullptr, &GlobalVar::DirBadge, "{DataDir}", "{DataDir}", kWindow},
    {"FILE", "PathBadge", nullptr, &GlobalVar::PathBadge, "{DataDir}/badge.txt", nullptr, 0},
    // Read after the FILE keys and written with a small "b": the file's
    // names have no letter case, so both spellings are the one entry.
    {"Timbrature", "CheckBadge", "Checkbadge", &GlobalVar::CheckBadge, "true", "true", kWindow | kInWizard},
    {"HTTP", "Master", nullptr, &GlobalVar::Master, "http://{HttpHost}", "http://{HttpHost}", kWindow},
    {"HTTP", "OnlneMessage", nullptr, &GlobalVar::OnlineMessage, kOnlineMessage, kOnlineMessage, kWindow},
    {"HTTP", "Database", nullptr, &GlobalVar::Database, "", "stipendi", kWindow | kInWizard},
    {"FTP", "ExportFTP", nullptr, &GlobalVar::ExportFTP, "true", "false", kWindow},
    {"FTP", "Host", nullptr, &GlobalVar::Host, "ftp://{FtpHost}", "ftp://{FtpHost}", kWindow},
    {"FTP", "Port", nullptr, &GlobalVar::Port, "21", "21", kWindow},
    {"FTP", "Username", nullptr, &GlobalVar::Username, "veltftpuser", "veltftpuser", kWindow},
    {"FTP", "Password", nullptr, &GlobalVar::Password, "{FtpPassword}", "{FtpPassword}", kWindow | kSecret},
    {"FTP", "Timeout", nullptr, &GlobalVar::Timeout, "30", "30", kWindow},
    {"FTP", "PassiveMode", nullptr, &GlobalVar::PassiveMode, "false", "false", kWindow},
    {"FTP", "Dir", nullptr, &GlobalVar::Dir, "", "", kWindow | kInWizard},
    {"Task", "SendTrsn", nullptr, &GlobalVar::SendTrsn, "false", "true", kWindow},
});

bool DefaultBool(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw std::logic_error("a boolean default is \"true\" or \"false\": " + text);
}

}  // namespace

std::span<const SettingKey> SettingsKeys() { return kKeys; }

const SettingKey& SettingKeyOf(SettingField field, std::span<const SettingKey> keys) {
    for (const SettingKey& key : keys)
        if (key.field == field) return key;
    throw std::logic_error("a field of the settings record without its row in the keys' table");
}

const SettingKey* FindSettingKey(std::string_view section, std::string_view key, std::span<const SettingKey> keys) {
    for (const SettingKey& row : keys)
        if (SameText(section, row.section) && (SameText(key, row.key) || SameText(key, row.WrittenKey()))) return &row;
    return nullptr;
}

SettingDefaults DefaultsOf(const InstallationSettings& installation, std::string dataDir) {
    return {installation.HttpHost, installation.FtpHost, installation.FtpPassword, std::move(dataDir)};
}

std::string DefaultText(const char* pattern, const SettingDefaults& defaults) {
    const std::pair<std::string_view, const std::string*> placeholders[] = {
        {"{HttpHost}", &defaults.httpHost},
        {"{FtpHost}", &defaults.ftpHost},
        {"{FtpPassword}", &defaults.ftpPassword},
        {"{DataDir}", &defaults.dataDir},
    };
    // One pass over the pattern: a value put in is never read as a placeholder.
    std::string text;
    for (std::string_view rest = pattern; !rest.empty();) {
        bool replaced = false;
        for (const auto& [name, value] : placeholders) {
            if (rest.starts_with(name)) {
                text += *value;
                rest.remove_prefix(name.size());
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            text += rest.front();
            rest.remove_prefix(1);
        }
    }
    return text;
}

void ReadSettingKey(const SettingKey& key, const IniFile& ini, GlobalVar& g, const SettingDefaults& defaults) {
    const std::string def = DefaultText(key.loadDefault, defaults);
    std::visit(
        [&](auto GlobalVar::*field) {
            using Value = std::remove_reference_t<decltype(g.*field)>;
            if constexpr (std::is_same_v<Value, bool>) g.*field = ini.ReadBool(key.section, key.key, DefaultBool(def));
            else if constexpr (std::is_same_v<Value, std::int32_t>)
                g.*field = ini.ReadInteger(key.section, key.key, StrToInt(def));
            else g.*field = ini.ReadString(key.section, key.key, def);
        },
        key.field);
}

void WriteSettingKey(const SettingKey& key, IniFile& ini, const GlobalVar& g) {
    std::visit(
        [&](auto GlobalVar::*field) {
            const auto& value = g.*field;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) ini.WriteBool(key.section, key.WrittenKey(), value);
            else if constexpr (std::is_same_v<Value, std::int32_t>)
                ini.WriteInteger(key.section, key.WrittenKey(), value);
            else ini.WriteString(key.section, key.WrittenKey(), value);
        },
        key.field);
}

std::string SettingText(const SettingKey& key, const GlobalVar& g) {
    return std::visit(
        [&](auto GlobalVar::*field) -> std::string {
            const auto& value = g.*field;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) return value ? "1" : "0";
            else if constexpr (std::is_same_v<Value, std::int32_t>) return std::to_string(value);
            else return value;
        },
        key.field);
}
