#pragma once
// What a scrambled setup.ini holds, read back plain by the tests.
#include "config/ScrambledIni.h"

#include <string>
#include <utility>
#include <vector>

// One plain value, or "<missing>".
inline std::string StoredValue(const std::string& path, const char* section, const char* key) {
    return SettingsFile(path).ReadString(section, key, "<missing>");
}

// Every entry, plain, in the file's order: ("Section/Key", value).
inline std::vector<std::pair<std::string, std::string>> StoredEntries(const std::string& path) {
    const SettingsFile ini(path);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSectionKeys(section))
            entries.emplace_back(section + "/" + key, ini.ReadString(section, key, ""));
    return entries;
}
