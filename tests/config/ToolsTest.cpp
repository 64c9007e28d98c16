/*
 * Runs the quorvel-config and quorvel-hash-password programs as child processes through RunProgram
 * and checks their exit status, standard output, standard error and what they leave on disk.
 * Settings files are read back through ScrambledIni with kSettingsFileKey to see the plain value,
 * or through IniFile to see the stored scrambled text. The statuses the tests hold the tools to
 * are 0 for success, 1 for a refused value or an unreadable file, and 2 for wrong arguments or a
 * secret given on the command line. Status 1 comes with one "quorvel-config: " line on standard
 * error.
 */
#include "Hermetic.h"
#include "WindowFakes.h"

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "config/SettingsKeys.h"
#include "platform/RunProgram.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// exitCode stays -1 only when a Result is built without a run.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// Runs a tool in the test's environment with the given standard input.
Result RunTool(const char* program, const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The program path is argv[0] and the arguments follow it. input is what the child reads on
    // standard input.
    const ProgramResult p = RunProgram(argv, input);
    return {p.exitStatus, p.out, p.err};
}

// Without "--file", the tool works on the per-user setup.ini that SetupIni names.
Result Config(const std::vector<std::string>& args) { return RunTool(QUORVEL_CONFIG_TOOL, args); }

std::string SetupIni() { return GetUserDataDir() + "/setup.ini"; }

// The tools' bound on a line of standard input, as their messages say it.
constexpr std::size_t kMaxSecretLineForTest = 4096;

}  // namespace

TEST(QuorvelConfig, ReadsTheFileOfAFirstStart) {
    GlobalVar g;
    LoadGlobalVar(g, LoadInstallationSettings(QUORVEL_SHIPPED_INSTALLATION));
    NoStartup startup;
    // Writes the file a first start would write for the shipped installation, so the tool reads
    // real defaults.
    SaveGlobalVar(g, startup);

    Result port = Config({"get", "FTP", "Port"});
    EXPECT_EQ(port.exitCode, 0);
    EXPECT_EQ(port.out, "21\n");
    EXPECT_EQ(port.err, "");
    // Section and key names are matched whatever their letter case.
    EXPECT_EQ(Config({"get", "timbrature", "CHECKBADGE"}).out, "1\n");

    Result list = Config({"list"});
    EXPECT_EQ(list.exitCode, 0);
    // rfind(text, 0) == 0 means the listing starts with text.
    EXPECT_EQ(list.out.rfind("[Generale]\nPrimoAvvio=1\nSeriale=\nOrigineTime=1\n", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("\n[FTP]\nExportFTP=1\nHost=ftp://"), std::string::npos);
    // The FTP password shows only when asked for by name.
    EXPECT_NE(list.out.find("\nPassword=********\n"), std::string::npos);
    EXPECT_EQ(list.out.find("NobQZR"), std::string::npos);
    // list shows the password as asterisks and its stored text appears nowhere in the listing,
    // while get by name prints it in full.
    EXPECT_EQ(Config({"get", "FTP", "Password"}).out, "3962**NobQZR\n");
    EXPECT_NE(list.out.find("\n[Task]\nSendTrsn=0\n"), std::string::npos);
}

TEST(QuorvelConfig, SetWritesScrambledWindows1252Values) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    // The UTF-8 argument is stored as Windows-1252, scrambled with kSettingsFileKey, as the two
    // reads below show.
    Result set = Config({"--file", path, "set", "Generale", "Seriale", "Forl\xC3\xAC-01"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
    // The new file gets only owner read and write permissions.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    ScrambledIni ini(path);
    ini.SetKey(kSettingsFileKey);
    EXPECT_EQ(ini.ReadString("Generale", "Seriale", ""), "Forl\xEC-01");
    // Plain IniFile sees the scrambled text, so the file holds no plain value.
    EXPECT_EQ(IniFile(path).ReadString("Generale", "Seriale", ""), ScrambleString("Forl\xEC-01", kSettingsFileKey));

    // get turns the stored Windows-1252 back into UTF-8.
    EXPECT_EQ(Config({"--file", path, "get", "Generale", "Seriale"}).out, "Forl\xC3\xAC-01\n");
    EXPECT_EQ(Config({"--file", path, "set", "FTP", "Port", "2121"}).exitCode, 0);
    EXPECT_EQ(Config({"--file", path, "set", "Timbrature", "ScartoEntrata", "-30"}).exitCode, 0);
    EXPECT_EQ(Config({"--file", path, "set", "FTP", "PassiveMode", "-1"}).exitCode, 0);
    // 341 characters is the longest Seriale passes, and the next set overwrites it in place.
    EXPECT_EQ(Config({"--file", path, "set", "Generale", "Seriale", std::string(341, '1')}).exitCode, 0);
    EXPECT_EQ(Config({"--file", path, "set", "Generale", "Seriale", "Forl\xC3\xAC-01"}).exitCode, 0);
    // list shows only what the file holds, with sections and keys in the order they were first
    // written. Seriale appears once after three sets.
    EXPECT_EQ(
        Config({"--file", path, "list"}).out,
        "[Generale]\nSeriale=Forl\xC3\xAC-01\n[FTP]\nPort=2121\nPassiveMode=-1\n[Timbrature]\nScartoEntrata=-30\n");

    // The default file is the per-user setup.ini.
    EXPECT_EQ(Config({"set", "Task", "SendTrsn", "1"}).exitCode, 0);
    ScrambledIni user(SetupIni());
    user.SetKey(kSettingsFileKey);
    // A set without "--file" landed in the per-user setup.ini.
    EXPECT_TRUE(user.ReadBool("Task", "SendTrsn", false));
}

TEST(QuorvelConfig, FailuresPrintOneLineExitWith1AndWriteNothing) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    ASSERT_EQ(Config({"--file", path, "set", "Generale", "Seriale", "T01"}).exitCode, 0);
    // Written with plain IniFile, so this text is not what scrambling produces. Reading it through
    // the key fails with the integer message checked below, and list fails on it too.
    IniFile(path).WriteString("Generale", "Broken", "$41$Z0");
    // The snapshot proves that none of the failing cases changes the file.
    const std::string before = ReadFileBytes(path);
    const std::string missing = GetTempDirectory() + "missing.ini";

    // Cases cover a missing key, a missing section, an unreadable value, text with no Windows-1252
    // form, names holding ']', '=', a newline or nothing, a missing file and a missing folder. The
    // last eight carry values the settings checks refuse.
    const std::vector<std::vector<std::string>> cases = {
        {"--file", path, "get", "Generale", "Missing"},
        {"--file", path, "get", "Nowhere", "Seriale"},
        {"--file", path, "get", "Generale", "Broken"},
        {"--file", path, "list"},
        {"--file", path, "set", "Generale", "Seriale", "\xE2\x82\xB9"},  // no Windows-1252 byte for it
        {"--file", path, "set", "Gene]rale", "Seriale", "x"},
        {"--file", path, "set", "Generale", "Seri=ale", "x"},
        {"--file", path, "set", "Generale", "Seri\nale", "x"},
        {"--file", path, "set", "Generale", "", "x"},
        {"--file", missing, "get", "Generale", "Seriale"},
        {"--file", missing, "list"},
        {"--file", GetTempDirectory() + "nofolder/setup.ini", "set", "Generale", "Seriale", "x"},
        // Values the settings window refuses too.
        {"--file", path, "set", "Generale", "Seriale", std::string(342, '1')},
        {"--file", path, "set", "Generale", "Seriale", "1\r\n20240305,080700,1,000,4711"},
        {"--file", path, "set", "HTTP", "Master", "http://a\tb"},
        {"--file", path, "set", "Timbrature", "ScartoEntrata", "abc"},
        {"--file", path, "set", "ftp", "port", ""},
        {"--file", path, "set", "FTP", "Timeout", "30s"},
        {"--file", path, "set", "Task", "SendTrsn", "true"},
        {"--file", path, "set", "Timbrature", "CheckBadge", "si"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& arg : args) shown += "[" + arg + "]";
        const Result r = Config(args);
        EXPECT_EQ(r.exitCode, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        ASSERT_FALSE(r.err.empty()) << shown;
        // The first newline is the last byte, so the error is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << r.err;
        EXPECT_EQ(r.err.rfind("quorvel-config: ", 0), 0u) << shown << r.err;
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_FALSE(fs::exists(missing));
    // A refused set creates neither the file nor its folder.
    EXPECT_FALSE(fs::exists(GetTempDirectory() + "nofolder"));

    EXPECT_EQ(Config({"--file", path, "get", "Generale", "Broken"}).err,
              "quorvel-config: '$Z0' is not a valid integer value\n");
    EXPECT_EQ(Config({"--file", path, "set", "Generale", "Seriale", "a\nb"}).err,
              "quorvel-config: ERRORE: il valore di \"Seriale\" contiene un a capo o un carattere di controllo\n");
    EXPECT_EQ(Config({"--file", path, "set", "Generale", "Seriale", std::string(400, 'x')}).err,
              "quorvel-config: ERRORE: il valore di \"Seriale\" supera i 341 caratteri\n");
    EXPECT_EQ(Config({"--file", path, "set", "FTP", "Port", "abc"}).err,
              "quorvel-config: 'abc' is not a valid integer value\n");
    // setup.ini keeps booleans as numbers: the refusal says which.
    EXPECT_EQ(Config({"--file", path, "set", "FTP", "PassiveMode", "yes"}).err,
              "quorvel-config: 'yes' is not a valid boolean value: use 1 (true) or 0 (false)\n");
    EXPECT_EQ(Config({"--file", path, "set", "Generale", "PrimoAvvio", "false"}).err,
              "quorvel-config: 'false' is not a valid boolean value: use 1 (true) or 0 (false)\n");
}

// A hand-edited setup.ini can hold an escape sequence and a bare CR that
// would rewrite the line on screen: get and list show them as blanks, as the
// system log does.
TEST(QuorvelConfig, GetAndListPrintNoControlCharacter) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    {
        ScrambledIni ini(path);
        ini.SetKey(kSettingsFileKey);
        // Written directly through ScrambledIni, because the tool's own set refuses control
        // characters.
        ini.WriteString("Generale", "Seriale", "T01\x1b[2K\rall fine\x9D");
        ini.WriteString("Gene\x1b[1mrale", "Ke\x07y", "x");
        ini.UpdateFile();
    }
    const Result get = Config({"--file", path, "get", "Generale", "Seriale"});
    EXPECT_EQ(get.exitCode, 0);
    // ESC, CR and the 0x9D byte each become one blank. The printable "[2K" after ESC stays.
    EXPECT_EQ(get.out, "T01 [2K all fine \n");
    const Result list = Config({"--file", path, "list"});
    EXPECT_EQ(list.exitCode, 0);
    // Section and key names are cleaned the same way.
    EXPECT_EQ(list.out, "[Generale]\nSeriale=T01 [2K all fine \n[Gene [1mrale]\nKe y=x\n");
}

// Standard input is read up to a bound: an endless input (</dev/zero) is
// refused at once instead of growing in memory.
TEST(Tools, AValueOnStandardInputIsBounded) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    // One byte over the bound, plus a line end.
    const std::string longLine = std::string(kMaxSecretLineForTest + 1, 'x') + "\n";
    // 1 MiB of NUL bytes with no newline: the bound has to trip before any line end is seen.
    const std::string zeros(1 << 20, '\0');  // as </dev/zero gives, without a line end
    for (const std::string& input : {longLine, zeros}) {
        const Result set = RunTool(QUORVEL_CONFIG_TOOL, {"--file", path, "set", "FTP", "Password", "-"}, input);
        EXPECT_EQ(set.exitCode, 1);
        // Both tools apply the same 4096-byte bound to the line.
        EXPECT_EQ(set.err, "quorvel-config: the value on standard input is longer than 4096 bytes\n");
        const Result hash = RunTool(QUORVEL_HASH_TOOL, {}, input);
        EXPECT_EQ(hash.exitCode, 1);
        EXPECT_EQ(hash.out, "");
        EXPECT_EQ(hash.err, "quorvel-hash-password: the password on standard input is longer than 4096 bytes\n");
    }
    // The refused set never created the file.
    EXPECT_FALSE(fs::exists(path));
    // The bound itself is taken, with a CR LF line end.
    const Result longest = RunTool(QUORVEL_HASH_TOOL, {}, std::string(kMaxSecretLineForTest, 'p') + "\r\n");
    EXPECT_EQ(longest.exitCode, 0) << longest.err;
    // The hash tool prints the hash followed by a newline, so dropping the last byte leaves the
    // hash.
    EXPECT_TRUE(
        VerifyAreaPassword(longest.out.substr(0, longest.out.size() - 1), std::string(kMaxSecretLineForTest, 'p')));
}

// A password on the command line is visible to every user of the PC in the
// process list and stays in the shell's history: the FTP password is only
// taken from standard input ("-"), which any value may use.
// A setup.ini that is no file to read is named, never listed as empty or
// read as defaults; the one the program loads included.
TEST(QuorvelConfig, ASetupIniThatIsNoFileIsNamed) {
    // The default setup.ini becomes a symlink to /dev/zero and the other file a FIFO. Neither is a
    // regular file.
    fs::create_symlink("/dev/zero", SetupIni());
    const std::string fifo = GetTempDirectory() + "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {SetupIni(), {"list"}},
        {SetupIni(), {"get", "FTP", "Host"}},
        {fifo, {"--file", fifo, "list"}},
        {fifo, {"--file", fifo, "set", "Generale", "Seriale", "T01"}},
    };
    for (const auto& [path, args] : cases) {
        const Result r = Config(args);
        EXPECT_EQ(r.exitCode, 1) << args.back();
        EXPECT_EQ(r.out, "");
        // The message names the path as given, not the symlink's target.
        EXPECT_EQ(r.err, "quorvel-config: Unable to read " + path + ": not a file\n");
    }
    // The set did not replace the FIFO with a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(QuorvelConfig, TheFtpPasswordComesFromStandardInputOnly) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    for (const auto& [section, key] : {std::pair{"FTP", "Password"}, std::pair{"ftp", "PASSWORD"}}) {
        const Result r = Config({"--file", path, "set", section, key, "s3cret"});
        EXPECT_EQ(r.exitCode, 2);
        // Status 2 as for wrong arguments, and the message names the only accepted form. The file
        // is never created.
        EXPECT_EQ(r.err, "quorvel-config: the FTP password is read from standard input: set FTP Password -\n");
    }
    EXPECT_FALSE(fs::exists(path));

    // "-" reads the value from standard input. The CR LF is stripped, as the get below prints only
    // "s3cret".
    const Result set = RunTool(QUORVEL_CONFIG_TOOL, {"--file", path, "set", "FTP", "Password", "-"}, "s3cret\r\n");
    EXPECT_EQ(set.exitCode, 0) << set.err;
    // Standard input is not a terminal here, so nothing is printed to it.
    EXPECT_EQ(set.err, "");  // no prompt without a terminal
    EXPECT_EQ(Config({"--file", path, "get", "FTP", "Password"}).out, "s3cret\n");
    // "-" works for any key, not only the password.
    EXPECT_EQ(RunTool(QUORVEL_CONFIG_TOOL, {"--file", path, "set", "Generale", "Seriale", "-"}, "T01\n").exitCode, 0);
    EXPECT_EQ(Config({"--file", path, "get", "Generale", "Seriale"}).out, "T01\n");

    const Result none = RunTool(QUORVEL_CONFIG_TOOL, {"--file", path, "set", "FTP", "Password", "-"}, "");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "quorvel-config: no value on standard input\n");
    // The empty input was refused and the stored password is unchanged.
    EXPECT_EQ(Config({"--file", path, "get", "FTP", "Password"}).out, "s3cret\n");
}

// Every secret key of the table, in either spelling and any letter case, is
// refused on the command line and nothing is written.
TEST(QuorvelConfig, RefusesEverySecretKeyOnTheCommandLine) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    int secrets = 0;
    for (const SettingKey& key : SettingsKeys()) {
        if (!key.Has(kSecret)) continue;
        ++secrets;
        std::string lower = key.WrittenKey();
        for (char& c : lower) c = AsciiLower(c);
        // Three spellings are tried: the table's key, the written key and that written key in
        // lowercase. The message always names section and key.key as the table has them.
        for (const std::string& name : {std::string(key.key), std::string(key.WrittenKey()), lower}) {
            const Result r = Config({"--file", path, "set", key.section, name, "s3cret"});
            EXPECT_EQ(r.exitCode, 2) << name;
            EXPECT_NE(r.err.find("is read from standard input: set " + std::string(key.section) + " " + key.key + " -"),
                      std::string::npos)
                << r.err;
        }
    }
    // Proves the loop tested at least one key, so the test cannot pass with nothing checked.
    EXPECT_GT(secrets, 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST(Tools, WrongArgumentsPrintTheUsageAndExitWith2) {
    const std::string path = GetTempDirectory() + "terminal.ini";
    ASSERT_EQ(Config({"--file", path, "set", "Generale", "Seriale", "T01"}).exitCode, 0);
    const std::string before = ReadFileBytes(path);
    const std::string configUsage =
        "quorvel-config: usage: quorvel-config [--file PATH] list | get SECTION KEY | set SECTION KEY VALUE | status "
        "[OPTIONS]\n";
    const std::string hashUsage = "quorvel-hash-password: usage: quorvel-hash-password [KEY] < password\n";
    const struct {
        const char* tool;
        std::vector<std::string> args;
        const std::string& usage;
    } cases[] = {
        {QUORVEL_CONFIG_TOOL, {}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", ""}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path, "remove", "Generale", "Seriale"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path, "get", "Generale"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path, "set", "Generale", "Seriale"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path, "set", "Generale", "Seriale", "x", "y"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path, "list", "extra"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--verbose", "list"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--help", "list"}, configUsage},
        {QUORVEL_CONFIG_TOOL, {"--file", path, "--version"}, configUsage},
        {QUORVEL_HASH_TOOL, {"A", "B"}, hashUsage},
        {QUORVEL_HASH_TOOL, {"-h"}, hashUsage},
        {QUORVEL_HASH_TOOL, {"--help", "A"}, hashUsage},
        {QUORVEL_HASH_TOOL, {""}, hashUsage},
        {QUORVEL_HASH_TOOL, {"Key=1"}, hashUsage},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += "[" + arg + "]";
        // Each case gets a password on standard input, so a refusal cannot come from missing
        // input.
        const Result r = RunTool(c.tool, c.args, "secret\n");
        EXPECT_EQ(r.exitCode, 2) << c.tool << shown;
        EXPECT_EQ(r.out, "") << c.tool << shown;
        EXPECT_EQ(r.err, c.usage) << c.tool << shown;
    }
    // No usage error wrote to the file.
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(Tools, AnswerHelpAndVersion) {
    for (const auto& [tool, name] :
         {std::pair{QUORVEL_CONFIG_TOOL, "quorvel-config"}, std::pair{QUORVEL_HASH_TOOL, "quorvel-hash-password"}}) {
        const Result version = RunTool(tool, {"--version"});
        EXPECT_EQ(version.exitCode, 0);
        // QUORVEL_VERSION is a string literal joined to " " at compile time.
        EXPECT_EQ(version.out, std::string(name) + " " QUORVEL_VERSION "\n");
        EXPECT_EQ(version.err, "");

        const Result help = RunTool(tool, {"--help"}, "secret\n");
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("Exit status: 0 "), std::string::npos) << help.out;
        // Each tool's help mentions its own standard-input form.
        EXPECT_NE(help.out.find(name == std::string("quorvel-config") ? "set FTP Password -" : "standard input"),
                  std::string::npos)
            << help.out;
        EXPECT_EQ(help.err, "");
    }
    // Answering --help and --version never creates the per-user setup.ini.
    EXPECT_FALSE(fs::exists(SetupIni()));  // neither answer touches the settings
}

TEST(QuorvelHashPassword, PrintsAVerifiableHashLine) {
    const Result r = RunTool(QUORVEL_HASH_TOOL, {"SettingsAreaPassword"}, "52RtQm\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string prefix = "SettingsAreaPassword=";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    ASSERT_EQ(r.out.back(), '\n');
    // The output is "KEY=hash" plus a newline, and the hash is cut out between the prefix and that
    // newline.
    const std::string hash = r.out.substr(prefix.size(), r.out.size() - prefix.size() - 1);
    EXPECT_TRUE(VerifyAreaPassword(hash, "52RtQm"));
    // The newline is stripped before hashing.
    EXPECT_FALSE(VerifyAreaPassword(hash, "52RtQm\n"));

    // The UTF-8 input is hashed as Windows-1252, so the Windows-1252 form verifies.
    const Result plain = RunTool(QUORVEL_HASH_TOOL, {}, "vr\xC3\xBCsk\r\n");  // UTF-8 in, Windows-1252 hashed
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(VerifyAreaPassword(plain.out.substr(0, plain.out.size() - 1), "vr\xFCsk"));

    for (const auto& [args, input] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{{{}, ""}, {{}, "\n"}}) {
        // Both an empty input and a lone newline give status 1 and print nothing.
        const Result bad = RunTool(QUORVEL_HASH_TOOL, args, input);
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_EQ(bad.out, "");
    }
}
