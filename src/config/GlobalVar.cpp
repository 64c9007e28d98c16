#include "config/GlobalVar.h"

#include "common/FileHelpers.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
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

namespace {

void ReadGlobalVar(GlobalVar& g, const SettingsFile& ini, const std::string& dataDir,
                   const InstallationSettings& installation) {
    g.PrimoAvvio = ini.ReadBool("Generale", "PrimoAvvio", true);
    g.Seriale = ini.ReadString("Generale", "Seriale", "");
    g.OrigineTime = ini.ReadInteger("Generale", "OrigineTime", 1);
    g.OrigineTimeServer = ini.ReadString("Generale", "OrigineTimeServer",
                                         "http://" + installation.HttpHost + "/response_datetime.php?format=d/m/Y+H.i.s");
    g.Modalita = ini.ReadInteger("Generale", "Modalita", 1);
    g.ConnessioneOnline = ini.ReadInteger("Generale", "ConnessioneOnline", 0);
    g.InitTest = ini.ReadBool("Generale", "init_test", false);
    g.AutoRun = ini.ReadBool("Generale", "AutoRun", true);

    g.Record = ini.ReadString("Timbrature", "Record", "aaaammgg,hhiiss,v,c,b,00,0,1,mac");
    g.ScartoEntrata = ini.ReadInteger("Timbrature", "ScartoEntrata", 0);
    g.ScartoUscita = ini.ReadInteger("Timbrature", "ScartoUscita", 0);

    g.DirIni = ini.ReadString("FILE", "DirIni", dataDir);
    g.PathIni = ini.ReadString("FILE", "PathIni", SetupIniIn(dataDir));
    g.DirTrsn = ini.ReadString("FILE", "DirTrsn", dataDir);
    g.PathTrsn = ini.ReadString("FILE", "PathTrsn", dataDir + "/transactions.txt");
    g.DirBadge = ini.ReadString("FILE", "DirBadge", dataDir);
    g.PathBadge = ini.ReadString("FILE", "PathBadge", dataDir + "/badge.txt");

    g.CheckBadge = ini.ReadBool("Timbrature", "CheckBadge", true);

    g.Master = ini.ReadString("HTTP", "Master", "http://" + installation.HttpHost);
    g.OnlineMessage = ini.ReadString(
        "HTTP", "OnlneMessage",
        "zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio=$archivio$"
        "&procedura=onlinemsg&tipo_responso=2");
    g.Database = ini.ReadString("HTTP", "Database", "");

    g.ExportFTP = ini.ReadBool("FTP", "ExportFTP", true);
    g.Host = ini.ReadString("FTP", "Host", "ftp://" + installation.FtpHost);
    g.Port = ini.ReadInteger("FTP", "Port", 21);
    g.Username = ini.ReadString("FTP", "Username", "veltftpuser");
    g.Password = ini.ReadString("FTP", "Password", installation.FtpPassword);
    g.Timeout = ini.ReadInteger("FTP", "Timeout", 30);
    g.PassiveMode = ini.ReadBool("FTP", "PassiveMode", false);
    g.Dir = ini.ReadString("FTP", "Dir", "");

    g.SendTrsn = ini.ReadBool("Task", "SendTrsn", false);
}

}  // namespace

void LoadGlobalVar(GlobalVar& g, const InstallationSettings& installation) {
    UseUserSettingsFile(g);
    const std::string dataDir = g.DirIni;
    // DirIni/PathIni read below only say where SaveGlobalVar writes.
    SettingsFile ini(g.PathIni);
    // A file that is there but cannot be read or holds a broken value is no
    // reason to go on with defaults: they would send the punches to the
    // installation's default host. The error names the file.
    ini.RequireReadable();
    try {
        ReadGlobalVar(g, ini, dataDir, installation);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("Unable to read " + ini.FileName() + ": " + error.what());
    }
}

void SaveGlobalVar(const GlobalVar& g, StartupIntegration& startup) {
    SettingsFile ini(g.PathIni);

    ini.WriteBool("Generale", "PrimoAvvio", g.PrimoAvvio);
    ini.WriteString("Generale", "Seriale", g.Seriale);
    ini.WriteInteger("Generale", "OrigineTime", g.OrigineTime);
    ini.WriteString("Generale", "OrigineTimeServer", g.OrigineTimeServer);
    ini.WriteInteger("Generale", "Modalita", g.Modalita);
    ini.WriteInteger("Generale", "ConnessioneOnline", g.ConnessioneOnline);
    ini.WriteBool("Generale", "AutoRun", g.AutoRun);

    ini.WriteString("Timbrature", "Record", g.Record);
    ini.WriteInteger("Timbrature", "ScartoEntrata", g.ScartoEntrata);
    ini.WriteInteger("Timbrature", "ScartoUscita", g.ScartoUscita);
    ini.WriteBool("Timbrature", "Checkbadge", g.CheckBadge);

    ini.WriteString("FILE", "DirIni", g.DirIni);
    ini.WriteString("FILE", "PathIni", g.PathIni);
    ini.WriteString("FILE", "DirTrsn", g.DirTrsn);
    ini.WriteString("FILE", "PathTrsn", g.PathTrsn);
    ini.WriteString("FILE", "DirBadge", g.DirBadge);
    ini.WriteString("FILE", "PathBadge", g.PathBadge);

    ini.WriteString("HTTP", "Master", g.Master);
    ini.WriteString("HTTP", "OnlneMessage", g.OnlineMessage);
    ini.WriteString("HTTP", "Database", g.Database);

    ini.WriteBool("FTP", "ExportFTP", g.ExportFTP);
    ini.WriteString("FTP", "Host", g.Host);
    ini.WriteInteger("FTP", "Port", g.Port);
    ini.WriteString("FTP", "Username", g.Username);
    ini.WriteString("FTP", "Password", g.Password);
    ini.WriteInteger("FTP", "Timeout", g.Timeout);
    ini.WriteBool("FTP", "PassiveMode", g.PassiveMode);
    ini.WriteString("FTP", "Dir", g.Dir);

    ini.WriteBool("Task", "SendTrsn", g.SendTrsn);
    // One replacement of the file for the whole save; its failure escapes here.
    ini.UpdateFile();

    // Only after the file has been written.
    startup.SetAutoRun(g.AutoRun);
    startup.SetSendTasks(g.SendTrsn);
}
