#pragma once
// What the settings window saves (SALVA), without the window: the value of
// every key it shows, as its control gives it, the checks that run before
// anything is written, and the writes in their order. Texts are
// Windows-1252 bytes.
#include "config/SettingsKeys.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

class SettingsForm {
public:
    explicit SettingsForm(std::span<const SettingKey> keys = SettingsKeys());

    // The value of a field's key: a field's text as typed, a box "1" or "0",
    // a list's item index ("-1" for none). Throws std::logic_error for a
    // field the table has no row for.
    std::string& operator[](SettingField field);
    const std::string& operator[](SettingField field) const;

    std::span<const SettingKey> Keys() const { return keys_; }

private:
    std::span<const SettingKey> keys_;
    std::vector<std::string> values_;  // one per row of keys_
};

// The file SALVA writes: the folder of DirIni + "/setup.ini".
std::string SettingsFormTarget(const SettingsForm& form);

// Everything that would make the save fail or write a value that does not
// read back as written, checked before anything is written; the text of the
// first problem, or nothing:
//   - the folder DirIni does not exist: "Unable to write to <DirIni>/setup.ini";
//   - a text longer than 341 characters or holding a control character
//     (CheckSettingText, named by its key);
//   - an integer written converted (the offsets) that is not a whole
//     number, empty included: "'<text>' is not a valid integer value";
//   - the stored "init_test" of the target is not a boolean text:
//     "'<text>' is not a valid boolean value" (or the file's own read error).
std::optional<std::string> CheckSettingsForm(const SettingsForm& form);

// Writes the keys the window shows (all but "init_test") into the target in
// the table's order, with the three FILE paths built from the folders after
// the last folder ("PassiveMode" as "-1" or "0", "Port" and "Timeout" as
// typed), and reads "init_test" back (default "false"). Gives the stored
// init_test as a boolean. The file is replaced once, after the last key.
// Throws what a failed write or conversion throws ("Unable to write to
// <path>", ...); CheckSettingsForm first makes that unlikely.
bool WriteSettingsForm(const SettingsForm& form);

// Writes "PrimoAvvio" true into dirIni + "/setup.ini"; throws "Unable to
// write to <path>" when it cannot (a missing folder).
void EnablePrimoAvvio(const std::string& dirIni);
