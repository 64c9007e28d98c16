// The installation's TLS choice: FtpTls and CaFile as installation.ini gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Hermetic.h"
#include "common/FileHelpers.h"
#include "config/Installation.h"
#include "config/TlsSettings.h"

namespace {

// A real certificate (made with openssl), as an authority's PEM file holds it.
std::string Pem() { return ReadFileBytes(QUORVEL_CONFIG_FIXTURES "/authority.pem"); }

// Empty, and "off" in any letter case, give Off. "required" in any letter case gives Required. Any
// other text also gives Required and adds one refusal line naming the file, the value and the
// outcome. "off ;x" shows that the whole text is compared, with nothing after it cut off.
TEST(TlsSettings, FtpTlsIsOffOrRequiredAndAnythingElseIsReadAsRequired) {
    struct Case {
        std::string value;
        FtpTls ftp;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"", FtpTls::Off, false},          {"off", FtpTls::Off, false},        {"OFF", FtpTls::Off, false},
        {"required", FtpTls::Required, false}, {"Required", FtpTls::Required, false},
        {"yes", FtpTls::Required, true},   {"no", FtpTls::Required, true},     {"0", FtpTls::Required, true},
        {"of", FtpTls::Required, true},    {"off ;x", FtpTls::Required, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("FtpTls=" + c.value);
        // The third argument is the installation file's path. It starts every refusal line and is
        // the base for a relative CaFile. An empty CaFile leaves caFile empty.
        const TlsReading reading = ReadTlsSettings(c.value, "", "/etc/quorvel/installation.ini");
        EXPECT_EQ(reading.settings.ftp, c.ftp);
        EXPECT_EQ(reading.settings.caFile, "");
        if (c.refused) {
            EXPECT_EQ(reading.refused, std::vector<std::string>{"/etc/quorvel/installation.ini: FtpTls \"" + c.value +
                                                                "\" is not understood (off or required); FTP is "
                                                                "sent over TLS (required)"});
        } else {
            EXPECT_TRUE(reading.refused.empty());
        }
    }
}

TEST(TlsSettings, CaFileIsUsedOnlyWhenItHoldsACertificate) {
    const std::string dir = GetTempDirectory();
    const std::string ini = dir + "installation.ini";
    const std::string pem = Pem();
    // Points at the newline before the last body line. rfind("-----END") minus 1 is the newline
    // ending the body, minus 2 is the body's last character, and the '\n' found before that ends
    // the line above. So cut.pem keeps everything up to that newline and then the END line, and
    // the last body line is lost.
    const std::size_t lastBodyLine = pem.rfind('\n', pem.rfind("-----END") - 2);
    WriteFileBytes(dir + "company.pem", pem);
    WriteFileBytes(dir + "bundle.pem", "# two authorities\n" + pem + pem);
    WriteFileBytes(dir + "notes.txt", "not a certificate\n");
    WriteFileBytes(dir + "stub.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    WriteFileBytes(dir + "cut.pem", pem.substr(0, lastBodyLine + 1) + "-----END CERTIFICATE-----\n");
    // The header "-----BEGIN CERTIFICATE-----\n" is 28 bytes, so substr(32) skips it plus the
    // first four body characters. Those four are replaced by "MIIC" here and by "!!!!" in
    // not-base64.pem.
    WriteFileBytes(dir + "changed.pem", "-----BEGIN CERTIFICATE-----\nMIIC" + pem.substr(32));
    WriteFileBytes(dir + "not-base64.pem", "-----BEGIN CERTIFICATE-----\n!!!!" + pem.substr(32));
    // Everything before the END line, so the block is never closed.
    WriteFileBytes(dir + "no-end.pem", pem.substr(0, pem.find("-----END")));
    // A good certificate followed by a stub: one broken block refuses the whole file.
    WriteFileBytes(dir + "one-broken.pem", pem + "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    // A folder with a .pem name exists but cannot be read, which gives the "cannot be read" reason
    // rather than "does not exist".
    MakeFolder(dir + "folder.pem");
    struct Case {
        std::string value;
        std::string used;     // empty: refused
        std::string problem;  // the refusal's reason
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {dir + "company.pem", dir + "company.pem", ""},
        {"company.pem", dir + "company.pem", ""},  // relative to the installation file's folder
        {"missing.pem", "", "does not exist"},
        {"folder.pem", "", "cannot be read"},
        {"notes.txt", "", "holds no PEM certificate"},
        {"bundle.pem", dir + "bundle.pem", ""},
        // A BEGIN line with a body that no TLS library can load: refused at
        // start, as a missing file is, instead of failing every connection.
        {"stub.pem", "", "holds a broken PEM certificate"},
        {"cut.pem", "", "holds a broken PEM certificate"},
        {"changed.pem", "", "holds a broken PEM certificate"},
        {"not-base64.pem", "", "holds a broken PEM certificate"},
        {"no-end.pem", "", "holds a broken PEM certificate"},
        {"one-broken.pem", "", "holds a broken PEM certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("CaFile=" + c.value);
        // FtpTls is always "required" here, so each row tests only how CaFile is read.
        const TlsReading reading = ReadTlsSettings("required", c.value, ini);
        EXPECT_EQ(reading.settings.caFile, c.used);
        EXPECT_EQ(reading.settings.ftp, FtpTls::Required);  // a bad CaFile changes nothing else
        if (c.problem.empty()) {
            EXPECT_TRUE(reading.refused.empty());
        } else {
            // The refusal names the path resolved against the installation file's folder (dir +
            // name). Only relative names reach this branch.
            EXPECT_EQ(reading.refused, std::vector<std::string>{ini + ": CaFile \"" + dir + c.value + "\" " + c.problem +
                                                                "; only the system's certificate authorities are "
                                                                "trusted"});
        }
    }
}

TEST(TlsSettings, InstallationFileCarriesThemInItsNetworkSection) {
    const std::string path = GetTempDirectory() + "installation.ini";
    WriteFileBytes(GetTempDirectory() + "company.pem", Pem());
    WriteFileBytes(path, "[Network]\nFtpTls = required\nCaFile = company.pem\n");
    // Reads the [Network] section. Blanks around '=' are allowed, and the relative CaFile comes
    // back as a path in the file's folder.
    InstallationSettings s = LoadInstallationSettings(path);
    EXPECT_EQ(s.Tls.ftp, FtpTls::Required);
    EXPECT_EQ(s.Tls.caFile, GetTempDirectory() + "company.pem");
    EXPECT_TRUE(s.Refused.empty());

    // Texts of the program are Windows-1252, the file is UTF-8.
    WriteFileBytes(path, "[Network]\nFtpTls=s\xC3\xAC\n");
    // The two UTF-8 bytes in the file arrive as the single byte \xEC in the refusal text, as the
    // find below requires.
    s = LoadInstallationSettings(path);
    EXPECT_EQ(s.Tls.ftp, FtpTls::Required);
    ASSERT_EQ(s.Refused.size(), 1u);
    EXPECT_NE(s.Refused[0].find("FtpTls \"s\xEC\""), std::string::npos) << s.Refused[0];

    // The shipped file keeps plain FTP, as before.
    s = LoadInstallationSettings(QUORVEL_SHIPPED_INSTALLATION);
    EXPECT_EQ(s.Tls.ftp, FtpTls::Off);
    EXPECT_EQ(s.Tls.caFile, "");
    EXPECT_TRUE(s.Refused.empty());
}

}  // namespace
