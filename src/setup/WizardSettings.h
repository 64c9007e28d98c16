#pragma once
// What the first-run wizard reads from and writes to the per-user setup.ini,
// without the window. Texts are Windows-1252 bytes.
#include <cstdint>
#include <optional>
#include <string>

struct GlobalVar;

// The answers as the wizard's controls hold them.
struct WizardAnswers {
    std::string Seriale;
    std::int32_t Modalita = 1;  // position of the chosen mode, -1 for none
    bool CheckBadge = true;
    std::string Database;
    std::string Dir;  // the FTP folder, shown as "Directory per esportazione FTP"
};

// Points g.DirIni and g.PathIni at the per-user setup.ini (created empty when
// missing) and reads, in this order, "PrimoAvvio" and "AutoRun" into g, then
// "Seriale", "Modalita", "CheckBadge", "Database" and the FTP "Dir" (the
// keys' table's wizard rows) into `answers`, each with its load default. A
// malformed entry throws; what was read before it stays read.
void ReadWizardSettings(GlobalVar& g, WizardAnswers& answers);

// The first answer that cannot be written and read back as it is (longer
// than 341 characters, a line break or another control character), named by
// its key as the settings window names it; nothing when all can.
std::optional<std::string> CheckWizardAnswers(const WizardAnswers& answers);

// Writes into g.PathIni, in this order: "PrimoAvvio" false, "Seriale",
// "Modalita", "Database", "Checkbadge", the FTP "Dir", "V_FTPDir" (the same
// folder) and, when the folder is not empty, "V_ExportFTP" true. The file is
// replaced once; a failure throws "Unable to write to <path>" and changes
// nothing. Then sets PrimoAvvio, Modalita, Database, CheckBadge and Dir of g.
void WriteWizardAnswers(GlobalVar& g, const WizardAnswers& answers);
