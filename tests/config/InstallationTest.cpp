#include <gtest/gtest.h>

#include <cstdlib>

#include "Hermetic.h"
#include "common/incDirFile.h"
#include "config/Installation.h"

namespace {

// Sets QUORVEL_INSTALLATION_FILE for one test.
class InstallationFileOverride {
public:
    explicit InstallationFileOverride(const std::string& path) { setenv("QUORVEL_INSTALLATION_FILE", path.c_str(), 1); }
    ~InstallationFileOverride() { unsetenv("QUORVEL_INSTALLATION_FILE"); }
};

}  // namespace

TEST(Installation, ReadsEveryValueOfAFile) {
    const std::string path = GetTempDirectory() + "installation.ini";
    WriteFileBytes(path,
                   "; comment\n"
                   "[Defaults]\nHttpHost=www.example.test\nFtpHost=ftp.example.test\nFtpPassword=pw**1\n"
                   "[Passwords]\nSettingsAreaPassword=$argon2id$s\nBadgeAreaPassword=$argon2id$b\n"
                   "[About]\nCompany=Ditta S.r.l.\nStreet=Via Roma 1\nTown=47121 Forl\xC3\xAC\n"
                   "Telephone=+39 0543 000000\nLogo=logo.png\n");
    const InstallationSettings s = LoadInstallationSettings(path);
    EXPECT_EQ(s.HttpHost, "www.example.test");
    EXPECT_EQ(s.FtpHost, "ftp.example.test");
    EXPECT_EQ(s.FtpPassword, "pw**1");
    EXPECT_EQ(s.SettingsAreaPasswordHash, "$argon2id$s");
    EXPECT_EQ(s.BadgeAreaPasswordHash, "$argon2id$b");
    EXPECT_EQ(s.Company, "Ditta S.r.l.");
    EXPECT_EQ(s.Street, "Via Roma 1");
    EXPECT_EQ(s.Town, "47121 Forl\xEC");  // UTF-8 in the file, Windows-1252 in the program
    EXPECT_EQ(s.Telephone, "+39 0543 000000");
    EXPECT_EQ(s.Logo, GetTempDirectory() + "logo.png");  // relative to the file's folder

    EXPECT_THROW(LoadInstallationSettings(GetTempDirectory() + "none.ini"), std::runtime_error);
}

TEST(Installation, FirstReadableFileWinsAndTheOverrideIsTheOnlyCandidate) {
    const std::string tmp = GetTempDirectory();
    WriteFileBytes(tmp + "second.ini", "[Defaults]\nHttpHost=second\n");
    WriteFileBytes(tmp + "third.ini", "[Defaults]\nHttpHost=third\n");
    EXPECT_EQ(LoadFirstInstallationSettings({tmp + "first.ini", tmp + "second.ini", tmp + "third.ini"}).HttpHost,
              "second");
    EXPECT_THROW(LoadFirstInstallationSettings({tmp + "first.ini"}), std::runtime_error);

    // This test runs from the build folder.
    EXPECT_EQ(InstallationFileCandidates(),
              (std::vector<std::string>{"/etc/quorvel/installation.ini", QUORVEL_SHIPPED_INSTALLATION}));

    InstallationFileOverride use(tmp + "third.ini");
    EXPECT_EQ(InstallationFileCandidates(), std::vector<std::string>{tmp + "third.ini"});
    EXPECT_EQ(LoadInstallationSettings().HttpHost, "third");
}

TEST(Installation, CandidatesFollowWhereTheProgramIs) {
    using Files = std::vector<std::string>;
    const std::string etc = "/etc/quorvel/installation.ini";
    const std::string build = QUORVEL_BUILD_DIR;
    const struct {
        std::string program;
        Files files;
    } cases[] = {
        {"/usr/bin/quorvel", {etc, "/usr/share/quorvel/installation.ini"}},
        {"/usr/local/bin/quorvel-config", {etc, "/usr/local/share/quorvel/installation.ini"}},
        {"/opt/quorvel/bin/quorvel", {etc, "/opt/quorvel/share/quorvel/installation.ini"}},
        // A package unpacked into a folder reads that folder's etc.
        {"/no-such-root/usr/bin/quorvel",
         {"/no-such-root/etc/quorvel/installation.ini", "/no-such-root/usr/share/quorvel/installation.ini"}},
        {"/no-such-root/usr/bin/../bin/quorvel",
         {"/no-such-root/etc/quorvel/installation.ini", "/no-such-root/usr/share/quorvel/installation.ini"}},
        {build + "/src/quorvel", {etc, QUORVEL_SHIPPED_INSTALLATION}},
        {build + "/tools/../tools/quorvel-config", {etc, QUORVEL_SHIPPED_INSTALLATION}},
        // Next to the build folder, not in it.
        {build + "-other/bin/quorvel", {etc, build + "-other/share/quorvel/installation.ini"}},
        {"/home/anna/quorvel", {etc}},
        {"quorvel", {etc}},
        {"", {etc}},
    };
    for (const auto& c : cases) EXPECT_EQ(InstallationFileCandidatesFor(c.program), c.files) << c.program;
}

TEST(Installation, ShippedFileCarriesTheMakersValues) {
    const InstallationSettings s = LoadInstallationSettings(QUORVEL_SHIPPED_INSTALLATION);
    EXPECT_FALSE(s.HttpHost.empty());
    EXPECT_FALSE(s.FtpHost.empty());
    EXPECT_EQ(s.FtpPassword, "3962**NobQZR");
    EXPECT_EQ(s.Company, "Quorvel S.r.l.");
    EXPECT_FALSE(s.Street.empty());
    EXPECT_FALSE(s.Town.empty());
    EXPECT_FALSE(s.Telephone.empty());
    EXPECT_FALSE(s.Logo.empty());

    EXPECT_TRUE(VerifyAreaPassword(s.SettingsAreaPasswordHash, "52RtQm"));
    EXPECT_TRUE(VerifyAreaPassword(s.BadgeAreaPasswordHash, "vrusk"));
    for (const char* wrong : {"", "52rtqm", "52RtQm ", "vrusk", "VRUSK"}) {
        EXPECT_FALSE(VerifyAreaPassword(s.SettingsAreaPasswordHash, wrong)) << wrong;
    }
    EXPECT_FALSE(VerifyAreaPassword(s.BadgeAreaPasswordHash, "52RtQm"));
}

TEST(Installation, HashAndVerify) {
    const std::string hash = HashAreaPassword("n\xE9w");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(HashAreaPassword("n\xE9w"), hash);  // salted
    EXPECT_TRUE(VerifyAreaPassword(hash, "n\xE9w"));
    EXPECT_FALSE(VerifyAreaPassword(hash, "new"));
    EXPECT_FALSE(VerifyAreaPassword("", ""));
    EXPECT_FALSE(VerifyAreaPassword("not a hash", "n\xE9w"));
}
