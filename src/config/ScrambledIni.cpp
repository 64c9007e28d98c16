/*
 * Scrambles and unscrambles INI values with a byte-by-byte cipher whose 16-bit state starts at the
 * key and moves on with each scrambled byte. ScrambledIni routes its string reads and writes
 * through these coders once SetKey has installed them.
 */
#include "config/ScrambledIni.h"

#include "common/TextHelpers.h"
#include "common/Windows1252.h"
#include "config/StrToInt.h"

namespace {

std::uint16_t NextState(std::uint16_t state, std::uint8_t scrambled) {
    return static_cast<std::uint16_t>((state + scrambled) * kScrambleMultiplier + kScrambleAddend);
}

void AppendByte(std::string& out, unsigned byte) {
    out += '$';
    out += HexByte(static_cast<unsigned char>(byte));
}

}  // namespace

std::string ScrambleString(std::string_view plain, std::uint16_t key) {
    std::string out;
    out.reserve(plain.size() * 6);
    std::uint16_t state = key;
    for (char ch : plain) {
        // The state advances on the scrambled byte c, not the plain one, so UnscrambleString can
        // rebuild the same states from the stored text alone.
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ (state >> 8));
        state = NextState(state, c);
        const auto unit = static_cast<std::uint16_t>(Cp1252ToUnicode(c));
        AppendByte(out, unit & 0xFF);
        AppendByte(out, unit >> 8);
    }
    return out;
}

std::string UnscrambleString(std::string_view stored, std::uint16_t key) {
    std::string out;
    const std::size_t units = stored.size() / 6;
    out.reserve(units);
    std::uint16_t state = key;
    for (std::size_t i = 0; i < units; ++i) {
        const auto low = static_cast<std::uint8_t>(StrToInt(stored.substr(i * 6, 3)));
        const auto high = static_cast<std::uint8_t>(StrToInt(stored.substr(i * 6 + 3, 3)));
        const std::uint8_t c = UnicodeToCp1252(char32_t(low | (high << 8)));
        out += static_cast<char>(c ^ (state >> 8));
        // Advancing on c, as ScrambleString does, keeps both sides in step for every character.
        state = NextState(state, c);
    }
    return out;
}

ScrambledIni::ScrambledIni(std::string path) : IniFile(std::move(path)) {}

void ScrambledIni::SetKey(std::uint16_t key) {
    key_ = key;
    encode_ = ScrambleString;
    decode_ = UnscrambleString;
}

std::string ScrambledIni::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    // The default goes in scrambled so that a missing entry unscrambles back to def itself.
    const std::string found = IniFile::ReadString(section, key, encode_ ? encode_(def, key_) : def);
    return decode_ ? decode_(found, key_) : found;
}

void ScrambledIni::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // Before SetKey the value is written unchanged.
    IniFile::WriteString(section, key, encode_ ? encode_(value, key_) : value);
}
