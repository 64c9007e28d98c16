#pragma once
// The INI file of the settings: every value passes a scrambler, so the file
// can be neither read nor edited as plain text. Without a key it is a plain
// IniFile; SetKey installs ScrambleString/UnscrambleString. ReadInteger,
// ReadBool, WriteInteger and WriteBool come from IniFile and go through the
// two overrides below, so values of every type are scrambled.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "config/IniFile.h"

// The scrambler's three fixed constants. Changing any of them makes every
// existing setup.ini unreadable.
inline constexpr std::uint16_t kSettingsFileKey = 0x5A3C;     // the key every setup.ini user passes to SetKey
inline constexpr std::uint16_t kScrambleMultiplier = 0x6F1D;  // odd
inline constexpr std::uint16_t kScrambleAddend = 0x3B29;

// Each plain byte p becomes c = p XOR (state >> 8), the state (starting at the
// key) then becomes (state + c) * M + A mod 65536. The bytes c go through
// Windows-1252 to UTF-16 code units, each unit written as two bytes, low
// first, each byte as "$" and two upper-case hex digits: six characters per
// plain character. "" stays "".
std::string ScrambleString(std::string_view plain, std::uint16_t key);

// The reverse. Only whole pairs of three-character groups are read (2 x
// floor(length / 6) groups); a group that is not an integer throws
// std::runtime_error "'<group>' is not a valid integer value". A code unit
// that Windows-1252 cannot hold becomes '?'.
std::string UnscrambleString(std::string_view stored, std::uint16_t key);

class ScrambledIni : public IniFile {
public:
    explicit ScrambledIni(std::string path);  // the file is not touched

    void SetKey(std::uint16_t key);

    // The default is scrambled for the lookup and what is found (or the
    // default) is unscrambled: a missing entry gives the default, an empty one "".
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

private:
    using Coder = std::string (*)(std::string_view, std::uint16_t);
    std::uint16_t key_ = 0;
    Coder encode_ = nullptr;
    Coder decode_ = nullptr;
};

// setup.ini opened as every user of it opens it: with kSettingsFileKey.
class SettingsFile : public ScrambledIni {
public:
    explicit SettingsFile(std::string path) : ScrambledIni(std::move(path)) { SetKey(kSettingsFileKey); }
};
