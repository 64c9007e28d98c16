/*
 * Turns a proposed setup.ini value into the refusal text to show, or nothing when it may be
 * stored. CheckSetting runs the length and control-character check first, then the integer or
 * boolean check for the key's kind in the keys' table. TryStrToBool and StrToBool parse the stored
 * init_test.
 */
#include "config/SettingsCheck.h"

#include "common/TextHelpers.h"
#include "config/StrToInt.h"

#include <stdexcept>

namespace {

std::string NotABoolean(std::string_view text) { return "'" + std::string(text) + "' is not a valid boolean value"; }

}  // namespace

std::optional<bool> TryStrToBool(std::string_view text) {
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    // Any text TryStrToInt accepts counts: "0" is false, while "-1" and "$10" are true.
    if (const auto number = TryStrToInt(text)) return *number != 0;
    return std::nullopt;
}

bool StrToBool(std::string_view text) {
    if (const auto value = TryStrToBool(text)) return *value;
    throw std::runtime_error(NotABoolean(text));
}

std::optional<std::string> CheckSettingText(std::string_view name, std::string_view value) {
    const std::string field = "ERRORE: il valore di \"" + std::string(name) + "\" ";
    // Exactly 341 bytes passes, and 342 is refused.
    if (value.size() > kMaxSettingLength) return field + "supera i 341 caratteri";
    if (HasControlChar(value)) return field + "contiene un a capo o un carattere di controllo";
    return std::nullopt;
}

std::optional<std::string> CheckSettingInteger(std::string_view value) {
    if (TryStrToInt(value)) return std::nullopt;
    return NotAnInteger(value);
}

std::optional<std::string> CheckSettingBoolean(std::string_view value) {
    // Only integer text passes, "0x" hexadecimal included, so "0x1F" is accepted and "yes" gets
    // the boolean refusal.
    if (TryStoredInt(value)) return std::nullopt;
    return NotABoolean(value);
}

SettingKind KindOfSetting(std::string_view section, std::string_view key, std::span<const SettingKey> keys) {
    const SettingKey* row = FindSettingKey(section, key, keys);
    return row ? row->Kind() : SettingKind::Text;
}

std::optional<std::string> CheckSetting(std::string_view section, std::string_view key, std::string_view value,
                                        std::span<const SettingKey> keys) {
    // The text check runs first, so an over-long non-number is reported as over-long. Keys missing
    // from the table end here.
    if (auto problem = CheckSettingText(key, value)) return problem;
    switch (KindOfSetting(section, key, keys)) {
        case SettingKind::Integer: return CheckSettingInteger(value);
        case SettingKind::Boolean: return CheckSettingBoolean(value);
        case SettingKind::Text: break;
    }
    return std::nullopt;
}
