/*
 * Checks loading of installation settings: every value read from a file, the list of candidate
 * files taken from an environment override or from the program's location, which failures stop the
 * load and which give way to the next candidate, and the hashing and checking of area passwords.
 * Files are made in the test's temporary folder. One case runs the load as another user through
 * RunAsOtherUser, so that a permission error is seen as a non-root user would see it.
 */
#include "config/Installation.h"

#include "Hermetic.h"
#include "OtherUser.h"

#include "common/FileHelpers.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Sets QUORVEL_INSTALLATION_FILE for one test.
class InstallationFileOverride {
public:
    // The third argument, 1, replaces any value already set. The destructor unsets the variable
    // rather than restoring an earlier value, so later tests see no override.
    explicit InstallationFileOverride(const std::string& path) { setenv("QUORVEL_INSTALLATION_FILE", path.c_str(), 1); }
    ~InstallationFileOverride() { unsetenv("QUORVEL_INSTALLATION_FILE"); }
};

}  // namespace

TEST(Installation, ReadsEveryValueOfAFile) {
    const std::string path = GetTempDirectory() + "installation.ini";
    // The file has LF line ends and UTF-8 text, and the loader accepts both.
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
    // A relative Logo is resolved against the folder that holds the file.
    EXPECT_EQ(s.Logo, GetTempDirectory() + "logo.png");  // relative to the file's folder

    EXPECT_THROW(LoadInstallationSettings(GetTempDirectory() + "none.ini"), std::runtime_error);
}

TEST(Installation, FirstReadableFileWinsAndTheOverrideIsTheOnlyCandidate) {
    const std::string tmp = GetTempDirectory();
    WriteFileBytes(tmp + "second.ini", "[Defaults]\nHttpHost=second\n");
    WriteFileBytes(tmp + "third.ini", "[Defaults]\nHttpHost=third\n");
    // first.ini does not exist and is skipped. second.ini wins even though third.ini also exists.
    EXPECT_EQ(LoadFirstInstallationSettings({tmp + "first.ini", tmp + "second.ini", tmp + "third.ini"}).HttpHost,
              "second");
    // A list with no file that can be read makes the load throw.
    EXPECT_THROW(LoadFirstInstallationSettings({tmp + "first.ini"}), std::runtime_error);

    // This test runs from the build folder.
    EXPECT_EQ(InstallationFileCandidates(),
              (std::vector<std::string>{"/etc/quorvel/installation.ini", QUORVEL_SHIPPED_INSTALLATION}));

    InstallationFileOverride use(tmp + "third.ini");
    // With the override set, it is the only candidate, so the system and shipped files are not
    // tried at all. LoadInstallationSettings without an argument loads from these candidates.
    EXPECT_EQ(InstallationFileCandidates(), std::vector<std::string>{tmp + "third.ini"});
    EXPECT_EQ(LoadInstallationSettings().HttpHost, "third");
}

// Only a missing file gives way to the next one. A file that exists but
// cannot be read (an administrator made it 0600 to hide the FTP password)
// stops the start, naming it, instead of letting the shipped copy's
// well-known passwords in.
TEST(Installation, OnlyAMissingFileGivesWayToTheNext) {
    const std::string tmp = GetTempDirectory();
    const std::string fallback = tmp + "shipped.ini";
    WriteFileBytes(fallback, "[Defaults]\nFtpPassword=shipped\n");
    // A missing file and a missing folder both give way to the next candidate.
    EXPECT_EQ(LoadFirstInstallationSettings({tmp + "missing.ini", tmp + "no/folder.ini", fallback}).FtpPassword,
              "shipped");

    const std::string folder = MakeFolder(tmp + "folder.ini");
    const std::string fifo = tmp + "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string dangling = tmp + "link.ini";
    fs::create_symlink(tmp + "gone.ini", dangling);
    // A folder, a FIFO and a symlink to nothing each stop the load. rfind(prefix, 0) == 0 tests
    // that the message starts with "Unable to read <path>: ".
    for (const std::string& path : {folder, fifo, dangling}) {
        try {
            LoadFirstInstallationSettings({path, fallback});
            ADD_FAILURE() << path << " did not stop the load";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Unable to read " + path + ": ", 0), 0u) << e.what();
        }
    }

    // Unreadable for the user who runs the terminal: as root, the file stays
    // root's and the terminal runs as another user; as anyone else, the file
    // loses its read bit.
    const std::string hidden = tmp + "hidden.ini";
    WriteFileBytes(hidden, "[Defaults]\nFtpPassword=hidden\n");
    // As root, the file stays root's with 0600; as any other user it loses every permission bit.
    // Either way the other user cannot read it.
    fs::permissions(hidden, RunningAsRoot() ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
    // The other user may pass through the test's folders (tmp ends with "/").
    const fs::path tmpFolder = fs::path(tmp).parent_path();
    // The other user needs execute permission on the temporary folder and its parent to reach any
    // file in it.
    for (const fs::path& f : {tmpFolder.parent_path(), tmpFolder})
        fs::permissions(f, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(fallback,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Maps the outcome to a small number: 10 is the fallback's password, 11 the hidden one, 12 any
    // other value, 1 the expected "Permission denied" on the hidden file, and 2 any other error.
    const auto password = [&](const std::vector<std::string>& candidates) {
        return RunAsOtherUser([&] {
            try {
                const std::string value = LoadFirstInstallationSettings(candidates).FtpPassword;
                return value == "shipped" ? 10 : value == "hidden" ? 11 : 12;
            } catch (const std::runtime_error& e) {
                return std::string(e.what()).rfind("Unable to read " + hidden + ": Permission denied", 0) == 0 ? 1 : 2;
            }
        });
    };
    EXPECT_EQ(password({tmp + "missing.ini", fallback}), 10);  // the other user reads what it may
    // The unreadable file stops the load instead of letting the fallback's password through.
    EXPECT_EQ(password({hidden, fallback}), 1);
}

// The prefix above the program's bin folder gives <prefix>/share/quorvel/installation.ini. The etc
// file is /etc/quorvel/installation.ini unless the prefix is <root>/usr under a non-empty root, in
// which case <root>/etc is used. ".." is resolved before matching. A program inside the build
// folder gets the shipped file. A program not in a bin folder, a bare name or an empty path gets
// the etc file only.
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

    // The known area passwords verify. Near misses differing in letter case or by a trailing blank
    // fail, and neither area accepts the other area's password.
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
    // Two hashes of the same password differ, so equality of hashes cannot be used in place of
    // VerifyAreaPassword.
    EXPECT_NE(HashAreaPassword("n\xE9w"), hash);  // salted
    EXPECT_TRUE(VerifyAreaPassword(hash, "n\xE9w"));
    EXPECT_FALSE(VerifyAreaPassword(hash, "new"));
    // An empty or malformed hash verifies as false rather than throwing.
    EXPECT_FALSE(VerifyAreaPassword("", ""));
    EXPECT_FALSE(VerifyAreaPassword("not a hash", "n\xE9w"));
}
