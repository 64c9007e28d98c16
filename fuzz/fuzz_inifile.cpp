// The INI engine on a file of any content: every read works, a value written
// is read back, and the write leaves every other entry as it was; the same
// through the scrambling ScrambledIni.
// Input: one byte n, then n bytes of a value, then the file's content.
#include "FuzzSupport.h"

#include "common/TextHelpers.h"
#include "config/IniFile.h"
#include "config/ScrambledIni.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using Entries = std::map<std::pair<std::string, std::string>, std::string>;

// Every entry the file lists, read through `ini`.
Entries ReadAll(const IniFile& ini) {
    Entries entries;
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSectionKeys(section)) {
            FUZZ_CHECK(ini.ValueExists(section, key));
            const std::string value = ini.ReadString(section, key, "default");
            FUZZ_CHECK(value.size() <= IniFile::kMaxValueLength);
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            entries[{section, key}] = value;
        }
    }
    return entries;
}

// Values the file format can hold: one line, not longer than a read gives
// back, no blank at either end (a read trims space, tab, VT, FF and the DOS
// end-of-file byte 0x1A) and not one pair of quotes around the whole (a read
// removes it).
bool CanRoundTrip(std::string_view value) {
    if (value.size() > IniFile::kMaxValueLength || value.find_first_of("\r\n") != std::string_view::npos) return false;
    if (value.empty()) return true;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; };
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return !blank(value.front()) && !blank(value.back()) && !quoted;
}

// A file in UTF-16 (it starts with that mark) holding what Windows-1252
// cannot is never written: the write is refused and the file stays as it was.
bool Refused(const std::string& path, std::string_view content, const std::function<void()>& write) {
    try {
        write();
        return false;
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(content.starts_with("\xFF\xFE"));
        FUZZ_CHECK(ReadScratchFile(path) == content);
        return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t valueSize = std::min<std::size_t>(data[0], size - 1);
    const std::string value(AsText(data + 1, valueSize));
    const std::string_view content = AsText(data + 1 + valueSize, size - 1 - valueSize);
    const std::string path = ScratchFolder() + "/setup.ini";
    WriteScratchFile(path, content);

    IniFile plain(path);
    Entries before = ReadAll(plain);
    if (CanRoundTrip(value) && !Refused(path, content, [&] { plain.WriteString("Fuzz", "Value", value); })) {
        FUZZ_CHECK(plain.ReadString("Fuzz", "Value", "default") == value);
        Entries after = ReadAll(plain);
        // Names are compared without letter case: leave out every spelling of the entry written.
        auto written = [](const auto& entry) {
            return SameText(entry.first.first, "Fuzz") && SameText(entry.first.second, "Value");
        };
        std::erase_if(before, written);
        std::erase_if(after, written);
        FUZZ_CHECK(after == before);
    }

    // Every value of the file read as scrambled: unscrambled or refused.
    {
        ScrambledIni scrambled(path);
        scrambled.SetKey(kSettingsFileKey);
        try {
            ReadAll(scrambled);
        } catch (const std::runtime_error&) {
        }
    }
    // Any bytes the file can give back (341 plain characters) round-trip scrambled.
    const std::string secret = value.substr(0, 341);
    ScrambledIni writer(path);
    writer.SetKey(kSettingsFileKey);
    if (Refused(path, content, [&] {
            writer.WriteString("FTP", "Password", secret);
            writer.UpdateFile();
        }))
        return 0;
    ScrambledIni reader(path);
    reader.SetKey(kSettingsFileKey);
    FUZZ_CHECK(reader.ReadString("FTP", "Password", "default") == secret);
    return 0;
}
