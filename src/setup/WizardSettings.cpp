#include "setup/WizardSettings.h"

#include "config/GlobalVar.h"
#include "config/ScrambledIni.h"
#include "config/SettingsCheck.h"
#include "config/SettingsKeys.h"

namespace {

// A key as the settings' load reads it, with the table's default (the
// wizard's keys have plain ones: no installation value, no folder).
template <class Value>
Value ReadKey(const SettingsFile& ini, Value GlobalVar::*field) {
    GlobalVar read;
    ReadSettingKey(SettingKeyOf(field), ini, read, SettingDefaults{});
    return read.*field;
}

}  // namespace

void ReadWizardSettings(GlobalVar& g, WizardAnswers& answers) {
    UseUserSettingsFile(g);
    SettingsFile ini(g.PathIni);
    g.PrimoAvvio = ReadKey(ini, &GlobalVar::PrimoAvvio);
    g.AutoRun = ReadKey(ini, &GlobalVar::AutoRun);
    answers.Seriale = ReadKey(ini, &GlobalVar::Seriale);
    answers.Modalita = ReadKey(ini, &GlobalVar::Modalita);
    answers.CheckBadge = ReadKey(ini, &GlobalVar::CheckBadge);
    answers.Database = ReadKey(ini, &GlobalVar::Database);
    answers.Dir = ReadKey(ini, &GlobalVar::Dir);
}

std::optional<std::string> CheckWizardAnswers(const WizardAnswers& answers) {
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"Seriale", answers.Seriale},
                                     {"Database", answers.Database},
                                     {"Dir", answers.Dir}}) {
        if (auto problem = CheckSettingText(key, value)) return problem;
    }
    return std::nullopt;
}

void WriteWizardAnswers(GlobalVar& g, const WizardAnswers& answers) {
    SettingsFile ini(g.PathIni);
    ini.WriteBool("Generale", "PrimoAvvio", false);
    ini.WriteString("Generale", "Seriale", answers.Seriale);
    ini.WriteInteger("Generale", "Modalita", answers.Modalita);
    ini.WriteString("HTTP", "Database", answers.Database);
    ini.WriteBool("Timbrature", "Checkbadge", answers.CheckBadge);
    // The folder the settings use for FTP, and the wizard's own two keys.
    ini.WriteString("FTP", "Dir", answers.Dir);
    ini.WriteString("FTP", "V_FTPDir", answers.Dir);
    if (!answers.Dir.empty()) ini.WriteBool("FTP", "V_ExportFTP", true);
    ini.UpdateFile();  // one replacement; a failure escapes with its text

    g.PrimoAvvio = false;
    g.Modalita = answers.Modalita;
    g.Database = answers.Database;
    g.CheckBadge = answers.CheckBadge;
    g.Dir = answers.Dir;
}
