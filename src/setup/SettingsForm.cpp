#include "setup/SettingsForm.h"

#include "config/GlobalVar.h"
#include "config/ScrambledIni.h"
#include "config/SettingsCheck.h"
#include "config/StrToInt.h"

#include <filesystem>

namespace {

// One key as SALVA writes it; an integer given as typed and written
// converted when asInteger.
struct Entry {
    const char* section;
    const char* key;
    std::string text;
    bool asInteger = false;
};

// The FTP port and time-out are written as typed, even empty (read back
// then as their defaults); the other integers are converted, so an offset
// typed "007" is stored "7".
bool WrittenAsTyped(const SettingKey& key) {
    return key.field == SettingField(&GlobalVar::Port) || key.field == SettingField(&GlobalVar::Timeout);
}

// The window has always stored a ticked passive mode as "-1"; it reads back
// as true like "1".
std::string StoredText(const SettingKey& key, const std::string& value) {
    if (key.field == SettingField(&GlobalVar::PassiveMode)) return value == "1" ? "-1" : "0";
    return value;
}

// The files' paths have no control: SALVA builds them from the folders and
// writes them after the last folder.
struct BuiltPath {
    SettingField path;
    SettingField folder;
    const char* file;
};
const BuiltPath kBuiltPaths[] = {
    {&GlobalVar::PathIni, &GlobalVar::DirIni, "/setup.ini"},
    {&GlobalVar::PathTrsn, &GlobalVar::DirTrsn, "/transactions.txt"},
    {&GlobalVar::PathBadge, &GlobalVar::DirBadge, "/badge.txt"},
};

std::vector<Entry> Entries(const SettingsForm& form) {
    std::vector<Entry> entries;
    for (const SettingKey& key : form.Keys()) {
        if (!key.Has(kInSettingsWindow) || key.Has(kNeverWritten)) continue;
        const bool asInteger = key.Kind() == SettingKind::Integer && !WrittenAsTyped(key);
        entries.push_back({key.section, key.WrittenKey(), StoredText(key, form[key.field]), asInteger});
        if (key.field != SettingField(&GlobalVar::DirBadge)) continue;  // the last folder
        for (const BuiltPath& built : kBuiltPaths) {
            const SettingKey& path = SettingKeyOf(built.path, form.Keys());
            entries.push_back({path.section, path.WrittenKey(), form[built.folder] + built.file});
        }
    }
    return entries;
}

std::string ReadInitTest(const ScrambledIni& ini) { return ini.ReadString("Generale", "init_test", "false"); }

}  // namespace

SettingsForm::SettingsForm(std::span<const SettingKey> keys) : keys_(keys), values_(keys.size()) {}

std::string& SettingsForm::operator[](SettingField field) {
    return values_[&SettingKeyOf(field, keys_) - keys_.data()];
}

const std::string& SettingsForm::operator[](SettingField field) const {
    return values_[&SettingKeyOf(field, keys_) - keys_.data()];
}

std::string SettingsFormTarget(const SettingsForm& form) { return SetupIniIn(form[&GlobalVar::DirIni]); }

std::optional<std::string> CheckSettingsForm(const SettingsForm& form) {
    const std::string target = SettingsFormTarget(form);
    std::error_code error;
    if (!std::filesystem::is_directory(form[&GlobalVar::DirIni], error)) return "Unable to write to " + target;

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
    SettingsFile ini(SettingsFormTarget(form));
    // Read before the writes, none of which touches it.
    const bool initTest = StrToBool(ReadInitTest(ini));
    for (const Entry& e : Entries(form)) {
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
