#pragma once
// What the settings window saves (SALVA), without the window: its values as
// the controls hold them, the checks that run before anything is written,
// and the writes in their order. Texts are Windows-1252 bytes.
#include <cstdint>
#include <optional>
#include <string>

struct SettingsForm {
    // [Generale]
    std::string Seriale;
    std::int32_t OrigineTime = -1;  // item index of a list, -1 for none
    std::string OrigineTimeServer;
    std::int32_t Modalita = -1;
    std::int32_t ConnessioneOnline = -1;
    bool AutoRun = false;
    // [Timbrature]
    std::string Record;
    std::string ScartoEntrata;  // converted to an integer when written
    std::string ScartoUscita;
    bool CheckBadge = false;
    // [FILE]: the folders; the paths are built from them.
    std::string DirIni;
    std::string DirTrsn;
    std::string DirBadge;
    // [HTTP]
    std::string Master;
    std::string OnlineMessage;
    std::string Database;
    // [FTP]
    bool ExportFTP = false;
    std::string Host;
    std::string Port;  // written as typed, possibly empty
    std::string Username;
    std::string Password;
    std::string Timeout;  // written as typed, possibly empty
    bool PassiveMode = false;
    std::string Dir;
    // [Task]
    bool SendTrsn = false;
};

// The file SALVA writes: DirIni + "/setup.ini".
std::string SettingsFormTarget(const SettingsForm& form);

// Everything that would make the save fail or write a value that does not
// read back as written, checked before anything is written; the text of the
// first problem, or nothing:
//   - the folder DirIni does not exist: "Unable to write to <DirIni>/setup.ini";
//   - a text longer than 341 characters or holding a control character
//     (CheckSettingText, named by its key);
//   - an offset that is not a whole number, empty included:
//     "'<text>' is not a valid integer value";
//   - the stored "init_test" of the target is not a boolean text:
//     "'<text>' is not a valid boolean value" (or the file's own read error).
std::optional<std::string> CheckSettingsForm(const SettingsForm& form);

// Writes the 28 keys into the target in the settings window's order
// ("PassiveMode" as "-1" or "0", "Port" and "Timeout" unconverted, the FILE
// paths after the three folders) and reads "init_test" back between
// "ConnessioneOnline" and "AutoRun" (default "false"). Gives the stored
// init_test as a boolean. The file is replaced once, after the last key.
// Throws what a failed write or conversion throws ("Unable to write to
// <path>", ...); CheckSettingsForm first makes that unlikely.
bool WriteSettingsForm(const SettingsForm& form);

// Writes "PrimoAvvio" true into dirIni + "/setup.ini"; throws "Unable to
// write to <path>" when it cannot (a missing folder).
void EnablePrimoAvvio(const std::string& dirIni);
