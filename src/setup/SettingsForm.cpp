#include "setup/SettingsForm.h"

#include "config/GlobalVar.h"
#include "config/ScrambledIni.h"
#include "config/SettingsCheck.h"
#include "config/StrToInt.h"

#include <filesystem>
#include <vector>

namespace {

// One key as SALVA writes it. Booleans and list indexes are given as the
// texts WriteBool and WriteInteger write ("1"/"0", decimal); an offset is
// given as typed and written converted to an integer.
struct Entry {
    const char* section;
    const char* key;
    std::string text;
    bool asInteger = false;
};

std::string Flag(bool value) { return value ? "1" : "0"; }

// The 28 keys in the order SALVA writes them; "init_test" is read back
// after the first five.
std::vector<Entry> Entries(const SettingsForm& f) {
    return {
        {"Generale", "Seriale", f.Seriale},
        {"Generale", "OrigineTime", std::to_string(f.OrigineTime)},
        {"Generale", "OrigineTimeServer", f.OrigineTimeServer},
        {"Generale", "Modalita", std::to_string(f.Modalita)},
        {"Generale", "ConnessioneOnline", std::to_string(f.ConnessioneOnline)},
        {"Generale", "AutoRun", Flag(f.AutoRun)},
        {"Timbrature", "Record", f.Record},
        {"Timbrature", "ScartoEntrata", f.ScartoEntrata, true},
        {"Timbrature", "ScartoUscita", f.ScartoUscita, true},
        {"Timbrature", "Checkbadge", Flag(f.CheckBadge)},
        {"FILE", "DirIni", f.DirIni},
        {"FILE", "DirTrsn", f.DirTrsn},
        {"FILE", "DirBadge", f.DirBadge},
        {"FILE", "PathIni", SettingsFormTarget(f)},
        {"FILE", "PathTrsn", f.DirTrsn + "/transactions.txt"},
        {"FILE", "PathBadge", f.DirBadge + "/badge.txt"},
        {"HTTP", "Master", f.Master},
        {"HTTP", "OnlneMessage", f.OnlineMessage},
        {"HTTP", "Database", f.Database},
        {"FTP", "ExportFTP", Flag(f.ExportFTP)},
        {"FTP", "Host", f.Host},
        {"FTP", "Port", f.Port},
        {"FTP", "Username", f.Username},
        {"FTP", "Password", f.Password},
        {"FTP", "Timeout", f.Timeout},
        {"FTP", "PassiveMode", f.PassiveMode ? "-1" : "0"},
        {"FTP", "Dir", f.Dir},
        {"Task", "SendTrsn", Flag(f.SendTrsn)},
    };
}
constexpr std::size_t kInitTestAfter = 5;

std::string ReadInitTest(const ScrambledIni& ini) { return ini.ReadString("Generale", "init_test", "false"); }

}  // namespace

std::string SettingsFormTarget(const SettingsForm& form) { return SetupIniIn(form.DirIni); }

std::optional<std::string> CheckSettingsForm(const SettingsForm& form) {
    const std::string target = SettingsFormTarget(form);
    std::error_code error;
    if (!std::filesystem::is_directory(form.DirIni, error)) return "Unable to write to " + target;

    for (const Entry& e : Entries(form)) {
        if (auto problem = CheckSettingText(e.key, e.text)) return problem;
        if (e.asInteger)
            if (auto problem = CheckSettingInteger(e.text)) return problem;
    }
    try {
        StrToBool(ReadInitTest(SettingsFile(target)));
    } catch (const std::exception& failed) {
        return std::string(failed.what());
    }
    return std::nullopt;
}

bool WriteSettingsForm(const SettingsForm& form) {
    const std::vector<Entry> entries = Entries(form);
    bool initTest = false;
    SettingsFile ini(SettingsFormTarget(form));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == kInitTestAfter) initTest = StrToBool(ReadInitTest(ini));
        const Entry& e = entries[i];
        if (e.asInteger) ini.WriteInteger(e.section, e.key, StrToInt(e.text));
        else ini.WriteString(e.section, e.key, e.text);
    }
    ini.UpdateFile();  // one replacement; a failure escapes with its text
    return initTest;
}

void EnablePrimoAvvio(const std::string& dirIni) {
    SettingsFile ini(SetupIniIn(dirIni));
    ini.WriteBool("Generale", "PrimoAvvio", true);
    ini.UpdateFile();
}
