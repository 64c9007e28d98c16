#include "config/TlsSettings.h"

#include "common/TextHelpers.h"

#include "common/AtomicFile.h"

TlsReading ReadTlsSettings(const std::string& ftpTls, const std::string& caFile, const std::string& iniPath) {
    TlsReading reading;
    if (ftpTls.empty() || SameText(ftpTls, "off")) {
        reading.settings.ftp = FtpTls::Off;
    } else {
        reading.settings.ftp = FtpTls::Required;
        if (!SameText(ftpTls, "required"))
            reading.refused.push_back(iniPath + ": FtpTls \"" + ftpTls +
                                      "\" is not understood (off or required); FTP is sent over TLS (required)");
    }

    if (caFile.empty()) return reading;
    std::string path = caFile;
    if (path[0] != '/') {
        const std::size_t slash = iniPath.rfind('/');
        if (slash != std::string::npos) path = iniPath.substr(0, slash + 1) + path;
    }
    std::string pem;
    const ReadResult read = ReadRegularFile(path, pem);
    std::string problem;
    if (read == ReadResult::Missing)
        problem = "does not exist";
    else if (read == ReadResult::Unreadable)
        problem = "cannot be read";
    else if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        problem = "holds no PEM certificate";
    if (problem.empty()) {
        reading.settings.caFile = path;
    } else {
        reading.refused.push_back(iniPath + ": CaFile \"" + path + "\" " + problem +
                                  "; only the system's certificate authorities are trusted");
    }
    return reading;
}
