#pragma once
// The settings record: one field per key of setup.ini, tied to its key by
// the keys' table (SettingsKeys.h), which gives each key's defaults and
// names. Field names are the key names, except InitTest ("init_test") and
// OnlineMessage ("OnlneMessage"). A new record holds zero values;
// LoadGlobalVar supplies the defaults.
#include <cstdint>
#include <string>

struct InstallationSettings;
class StartupIntegration;

struct GlobalVar {
    // [Generale]
    bool PrimoAvvio = false;
    std::string Seriale;
    std::int32_t OrigineTime = 0;
    std::string OrigineTimeServer;
    std::int32_t Modalita = 0;  // 0 Online, 1 Semi Online, 2 Offline
    std::int32_t ConnessioneOnline = 0;
    bool InitTest = false;
    bool AutoRun = false;
    // [Timbrature]
    std::string Record;
    std::int32_t ScartoEntrata = 0;
    std::int32_t ScartoUscita = 0;
    // [FILE]
    std::string DirIni;
    std::string PathIni;
    std::string DirTrsn;
    std::string PathTrsn;
    std::string DirBadge;
    std::string PathBadge;
    // [Timbrature] again: read as "CheckBadge", written as "Checkbadge"
    bool CheckBadge = false;
    // [HTTP]
    std::string Master;
    std::string OnlineMessage;
    std::string Database;
    // [FTP]
    bool ExportFTP = false;
    std::string Host;
    std::int32_t Port = 0;
    std::string Username;
    std::string Password;
    std::int32_t Timeout = 0;
    bool PassiveMode = false;
    std::string Dir;
    // [Task]
    bool SendTrsn = false;
};

// The settings file of a folder: dir + "/setup.ini".
std::string SetupIniIn(const std::string& dir);

// Points DirIni and PathIni at the per-user setup.ini and creates it empty,
// private to the user (it will hold the FTP password), unless something
// exists there; a failure is left to the reads and writes that follow. The
// settings are always read from this file.
void UseUserSettingsFile(GlobalVar& g);

// Reads the per-user setup.ini (created empty when missing, read once) into
// the record, key by key in the table's order, each missing key as its load
// default. A file that is there but cannot be read (a FIFO, a link to a
// device, a folder) throws "Unable to read <path>: <why>" with the record
// untouched. A malformed entry throws "Unable to read <path>: '<group>' is
// not a valid integer value"; the fields read before it keep their new
// values, the rest their previous ones.
void LoadGlobalVar(GlobalVar& g, const InstallationSettings& installation);

// Writes every key of the table but "init_test" to g.PathIni, in the table's
// order, in one replacement of the file, then applies AutoRun and SendTrsn
// through the platform. A failed write throws "Unable to write to <path>"
// and nothing after it happens.
void SaveGlobalVar(const GlobalVar& g, StartupIntegration& startup);
// The file's half of SaveGlobalVar: the keys written, nothing applied.
void SaveSettingsFile(const GlobalVar& g);
