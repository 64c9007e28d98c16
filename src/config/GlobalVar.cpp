#include "config/GlobalVar.h"

#include "common/FileHelpers.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "config/SettingsKeys.h"
#include "platform/StartupIntegration.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

std::string SetupIniIn(const std::string& dir) { return dir + "/setup.ini"; }

void UseUserSettingsFile(GlobalVar& g) {
    g.DirIni = GetUserDataDir();
    g.PathIni = SetupIniIn(g.DirIni);
    // O_EXCL so that a file written meanwhile is never emptied.
    const int fd = ::open(g.PathIni.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

void LoadGlobalVar(GlobalVar& g, const InstallationSettings& installation, std::span<const SettingKey> keys) {
    UseUserSettingsFile(g);
    const std::string dataDir = g.DirIni;
    // DirIni/PathIni read below only say where SaveGlobalVar writes.
    SettingsFile ini(g.PathIni);
    // A file that is there but cannot be read or holds a broken value is no
    // reason to go on with defaults: they would send the punches to the
    // installation's default host. The error names the file.
    ini.RequireReadable();
    const SettingDefaults defaults = DefaultsOf(installation, dataDir);
    try {
        for (const SettingKey& key : keys) ReadSettingKey(key, ini, g, defaults);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("Unable to read " + ini.FileName() + ": " + error.what());
    }
}

namespace {

void WriteSettingsFile(const GlobalVar& g, std::span<const SettingKey> keys) {
    SettingsFile ini(g.PathIni);
    for (const SettingKey& key : keys)
        if (!key.Has(kNeverWritten)) WriteSettingKey(key, ini, g);
    // One replacement of the file for the whole save; its failure escapes here.
    ini.UpdateFile();
}

}  // namespace

void SaveGlobalVar(const GlobalVar& g, StartupIntegration& startup, std::span<const SettingKey> keys) {
    WriteSettingsFile(g, keys);
    // Only after the file has been written.
    startup.SetAutoRun(g.AutoRun);
    startup.SetSendTasks(g.SendTrsn);
}

void LoadGlobalVar(GlobalVar& g, const InstallationSettings& installation) {
    LoadGlobalVar(g, installation, SettingsKeys());
}

void SaveGlobalVar(const GlobalVar& g, StartupIntegration& startup) { SaveGlobalVar(g, startup, SettingsKeys()); }

void SaveSettingsFile(const GlobalVar& g) { WriteSettingsFile(g, SettingsKeys()); }
