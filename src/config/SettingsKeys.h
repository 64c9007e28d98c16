#pragma once
// The keys of setup.ini, one row each, in the order the settings are read and
// written: the load and the save of the record, the settings window's
// controls and SALVA, its restore button, the value checks and quorvel-config
// all go through this table. Adding a setting: a row here, a field in
// GlobalVar, its control in the settings window's tab, and the row in the
// test that ties the table to the record (SettingsKeysTest).
#include "config/GlobalVar.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct InstallationSettings;
class IniFile;
class StartupIntegration;

// The record's field a key fills; its type gives the key's kind.
using SettingField = std::variant<bool GlobalVar::*, std::int32_t GlobalVar::*, std::string GlobalVar::*>;

enum class SettingKind { Boolean, Integer, Text };  // in the order of SettingField's types

enum SettingFlag : unsigned {
    kInSettingsWindow = 1u << 0,  // a control of the settings window shows it
    kInWizard = 1u << 1,          // the first-run wizard asks for it
    kSecret = 1u << 2,            // never printed by a listing, never typed on a command line
    kNeverWritten = 1u << 3,      // read only: no save writes it
};

struct SettingKey {
    const char* section;
    const char* key;        // as read, and as written unless writtenAs says otherwise
    const char* writtenAs;  // nullptr: the same as key
    SettingField field;
    // The value when the file has no such key. The texts of booleans are
    // "true" and "false"; {HttpHost}, {FtpHost} and {FtpPassword} stand for
    // the installation's values, {DataDir} for the per-user data folder.
    const char* loadDefault;
    // What "Ripristina impostazioni predefinite" puts in the key's control,
    // in the same form; nullptr where it leaves the control alone.
    const char* restoreDefault;
    unsigned flags;

    const char* WrittenKey() const { return writtenAs ? writtenAs : key; }
    SettingKind Kind() const { return static_cast<SettingKind>(field.index()); }
    bool Has(SettingFlag flag) const { return (flags & flag) != 0; }
};

// The program's table.
std::span<const SettingKey> SettingsKeys();

// The row of a field; throws std::logic_error when the table has none.
const SettingKey& SettingKeyOf(SettingField field, std::span<const SettingKey> keys = SettingsKeys());

// The row of a key as it stands in the file (read or written spelling,
// names without letter case), or nullptr.
const SettingKey* FindSettingKey(std::string_view section, std::string_view key,
                                 std::span<const SettingKey> keys = SettingsKeys());

// What the defaults' placeholders stand for.
struct SettingDefaults {
    std::string httpHost, ftpHost, ftpPassword, dataDir;
};
SettingDefaults DefaultsOf(const InstallationSettings& installation, std::string dataDir);

// A default with its placeholders filled in.
std::string DefaultText(const char* pattern, const SettingDefaults& defaults);

// Reads the key into its field (ReadBool, ReadInteger or ReadString with the
// load default); throws what the read throws.
void ReadSettingKey(const SettingKey& key, const IniFile& ini, GlobalVar& g, const SettingDefaults& defaults);

// Writes the field under the written key (WriteBool, WriteInteger or
// WriteString).
void WriteSettingKey(const SettingKey& key, IniFile& ini, const GlobalVar& g);

// The field's value as text: "1" or "0", a decimal integer, or the text.
std::string SettingText(const SettingKey& key, const GlobalVar& g);

// LoadGlobalVar and SaveGlobalVar over another table (tests).
void LoadGlobalVar(GlobalVar& g, const InstallationSettings& installation, std::span<const SettingKey> keys);
void SaveGlobalVar(const GlobalVar& g, StartupIntegration& startup, std::span<const SettingKey> keys);
