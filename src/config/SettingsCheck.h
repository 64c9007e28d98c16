#pragma once
// Checks of values before they go into setup.ini, shared by the settings
// window and quorvel-config. Each check gives the text to show for the first
// problem, or nothing when the value can be written and read back as it is.
// Values are Windows-1252 bytes.
#include "config/IniFile.h"
#include "config/SettingsKeys.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest value the settings file gives back whole: 2047 stored
// characters, six per plain character. The refusal's text names it.
inline constexpr std::size_t kMaxSettingLength = IniFile::kMaxValueLength / 6;
static_assert(kMaxSettingLength == 341, "the refusal's text says 341");

// "true" and "false" in any letter case, or an integer (not 0 is true), as
// the settings window converts the stored "init_test".
std::optional<bool> TryStrToBool(std::string_view text);
// As above; throws std::runtime_error "'<text>' is not a valid boolean value".
bool StrToBool(std::string_view text);

// A value longer than kMaxSettingLength, or one holding a line break or any
// other control character (it would break the file, or forge a second punch
// line through Seriale):
//   ERRORE: il valore di "<name>" supera i 341 caratteri
//   ERRORE: il valore di "<name>" contiene un a capo o un carattere di controllo
std::optional<std::string> CheckSettingText(std::string_view name, std::string_view value);

// A whole number as StrToInt reads it, the empty text refused:
//   '<value>' is not a valid integer value
std::optional<std::string> CheckSettingInteger(std::string_view value);

// What the settings file reads back as a boolean: an integer text, as
// ReadBool reads it (decimal, "$" or "0x" hexadecimal):
//   '<value>' is not a valid boolean value
std::optional<std::string> CheckSettingBoolean(std::string_view value);

// The kind of a key of setup.ini as the keys' table gives it (names compared
// without letter case, read or written spelling); keys the program does not
// know are texts.
SettingKind KindOfSetting(std::string_view section, std::string_view key,
                          std::span<const SettingKey> keys = SettingsKeys());

// CheckSettingText, then the check of the key's kind.
std::optional<std::string> CheckSetting(std::string_view section, std::string_view key, std::string_view value,
                                        std::span<const SettingKey> keys = SettingsKeys());
