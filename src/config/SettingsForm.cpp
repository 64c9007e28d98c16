/*
 * Checks and saves the settings window's record into setup.ini inside DirIni. CheckSettingsForm is
 * meant to run before WriteSettingsForm. It refuses any text or derived path the write would
 * store, any offset that StrToInt cannot convert, and any stored init_test that StrToBool cannot
 * read, so the write's own conversions do not throw. WriteSettingsForm writes each section in turn
 * and returns the init_test the file already holds, which it never writes. EnablePrimoAvvio sets
 * only the first-start flag.
 */
#include "config/SettingsForm.h"

#include "config/CryptingIni.h"
#include "config/SettingsCheck.h"
#include "config/StrToInt.h"

#include <filesystem>
#include <string_view>
#include <utility>

namespace {

// A file without the key reads as "false".
std::string ReadInitTest(const TCryptingIni& ini) { return ini.ReadString("Generale", "init_test", "false"); }

}  // namespace

std::string SettingsFormTarget(const SettingsForm& form) { return form.DirIni + "/setup.ini"; }

std::optional<std::string> CheckSettingsForm(const SettingsForm& form) {
    const std::string target = SettingsFormTarget(form);
    std::error_code error;
    // The error_code overload reports a missing folder as false instead of throwing, and the
    // refusal names the file that would be written.
    if (!std::filesystem::is_directory(form.DirIni, error)) return "Unable to write to " + target;

    // Every text written, in the order of the writes, named by its key.
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"Seriale", &form.Seriale},
        {"OrigineTimeServer", &form.OrigineTimeServer},
        {"Record", &form.Record},
        {"ScartoEntrata", &form.ScartoEntrata},
        {"ScartoUscita", &form.ScartoUscita},
        {"DirIni", &form.DirIni},
        {"DirTrsn", &form.DirTrsn},
        {"DirBadge", &form.DirBadge},
        {"Master", &form.Master},
        {"OnlneMessage", &form.OnlineMessage},
        {"Database", &form.Database},
        {"Host", &form.Host},
        {"Port", &form.Port},
        {"Username", &form.Username},
        {"Password", &form.Password},
        {"Timeout", &form.Timeout},
        {"Dir", &form.Dir},
    };
    // The texts are listed in write order, so the problem returned is the one from the earliest
    // write that would store a bad value.
    for (const auto& [key, value] : texts)
        if (auto problem = CheckSettingText(key, *value)) return problem;
    // The paths add a file name to each folder.
    const std::pair<std::string_view, std::string> paths[] = {
        {"PathIni", target},
        {"PathTrsn", form.DirTrsn + "/transactions.txt"},
        {"PathBadge", form.DirBadge + "/badge.txt"},
    };
    // Paths are checked apart from their folders because they are longer. A DirTrsn of 330
    // characters passes above, but adding "/transactions.txt" (17 characters) makes 347, which is
    // over 341.
    for (const auto& [key, value] : paths)
        if (auto problem = CheckSettingText(key, value)) return problem;

    // WriteSettingsForm converts both offsets with StrToInt, which throws on text such as "" or
    // "5m".
    for (const std::string* offset : {&form.ScartoEntrata, &form.ScartoUscita})
        if (auto problem = CheckSettingInteger(*offset)) return problem;

    TCryptingIni ini(target);
    ini.SetKey(kCryptingIniKey);
    try {
        // This reads the file as it stands. A stored value such as "maybe" makes StrToBool throw,
        // and its message becomes the refusal.
        StrToBool(ReadInitTest(ini));
    } catch (const std::exception& failed) {
        return std::string(failed.what());
    }
    return std::nullopt;
}

bool WriteSettingsForm(const SettingsForm& form) {
    TCryptingIni ini(SettingsFormTarget(form));
    ini.SetKey(kCryptingIniKey);

    ini.WriteString("Generale", "Seriale", form.Seriale);
    ini.WriteInteger("Generale", "OrigineTime", form.OrigineTime);
    ini.WriteString("Generale", "OrigineTimeServer", form.OrigineTimeServer);
    ini.WriteInteger("Generale", "Modalita", form.Modalita);
    ini.WriteInteger("Generale", "ConnessioneOnline", form.ConnessioneOnline);
    // This throws unless the stored init_test parses, which CheckSettingsForm tests beforehand.
    // The value read is what the function returns.
    const bool initTest = StrToBool(ReadInitTest(ini));
    ini.WriteBool("Generale", "AutoRun", form.AutoRun);

    ini.WriteString("Timbrature", "Record", form.Record);
    ini.WriteInteger("Timbrature", "ScartoEntrata", StrToInt(form.ScartoEntrata));
    ini.WriteInteger("Timbrature", "ScartoUscita", StrToInt(form.ScartoUscita));
    ini.WriteBool("Timbrature", "Checkbadge", form.CheckBadge);

    ini.WriteString("FILE", "DirIni", form.DirIni);
    ini.WriteString("FILE", "DirTrsn", form.DirTrsn);
    ini.WriteString("FILE", "DirBadge", form.DirBadge);
    ini.WriteString("FILE", "PathIni", SettingsFormTarget(form));
    ini.WriteString("FILE", "PathTrsn", form.DirTrsn + "/transactions.txt");
    ini.WriteString("FILE", "PathBadge", form.DirBadge + "/badge.txt");

    ini.WriteString("HTTP", "Master", form.Master);
    ini.WriteString("HTTP", "OnlneMessage", form.OnlineMessage);
    ini.WriteString("HTTP", "Database", form.Database);

    ini.WriteBool("FTP", "ExportFTP", form.ExportFTP);
    ini.WriteString("FTP", "Host", form.Host);
    ini.WriteString("FTP", "Port", form.Port);
    ini.WriteString("FTP", "Username", form.Username);
    ini.WriteString("FTP", "Password", form.Password);
    ini.WriteString("FTP", "Timeout", form.Timeout);
    // PassiveMode is stored as the text "-1" or "0", not through WriteBool.
    ini.WriteString("FTP", "PassiveMode", form.PassiveMode ? "-1" : "0");
    ini.WriteString("FTP", "Dir", form.Dir);

    ini.WriteBool("Task", "SendTrsn", form.SendTrsn);
    return initTest;
}

// Writes only PrimoAvvio, into the setup.ini of the given folder, with the same key as the other
// writers here.
void EnablePrimoAvvio(const std::string& dirIni) {
    TCryptingIni ini(dirIni + "/setup.ini");
    ini.SetKey(kCryptingIniKey);
    ini.WriteBool("Generale", "PrimoAvvio", true);
}
