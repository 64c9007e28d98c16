// quorvel-config: reads and writes the scrambled setup.ini of a terminal.
//   quorvel-config [--file PATH] list
//   quorvel-config [--file PATH] get SECTION KEY
//   quorvel-config [--file PATH] set SECTION KEY VALUE
//   quorvel-config [--file PATH] status [--warning AGE] [--critical AGE] [--json | --prometheus]
// PATH defaults to the per-user setup.ini the program loads. list shows the
// FTP password as "********"; get and list print control characters held by
// a hand-edited file as blanks, so no escape sequence reaches the screen. A
// VALUE of "-" is read from standard input (one line of at most 4096 bytes,
// not echoed on a terminal); the FTP password is only taken that way,
// since a command line is visible to every user in the process list and
// stays in the shell's history. Names and values are UTF-8 here and
// Windows-1252 in the file. set refuses what the settings window refuses: a
// value over 341 characters or with a control character, a non-integer for an
// integer key, a non-boolean for a boolean key. Any failure prints one line on
// stderr, exits with 1 and leaves the file as it was; wrong arguments print
// the usage on stderr and exit with 2. --help and --version print on stdout.
// status reads the terminal's status file and punch files beside setup.ini
// and answers by the monitoring-plugin conventions (punchfiles/StatusReport.h).
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "common/Windows1252.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "config/SettingsCheck.h"
#include "config/SettingsKeys.h"
#include "platform/CoreDumps.h"
#include "platform/SecretInput.h"
#include "platform/SystemLog.h"
#include "punchfiles/StatusReport.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quorvel-config [--file PATH] list | get SECTION KEY | set SECTION KEY VALUE | status [OPTIONS]";

constexpr const char* kHelp =
    "       quorvel-config --help | --version\n"
    "Reads and writes the scrambled settings file of a Quorvel terminal.\n"
    "  list                   every section and value (the FTP password as ********)\n"
    "  get SECTION KEY        one value\n"
    "  set SECTION KEY VALUE  writes one value; a VALUE of - is read as one line\n"
    "                         from standard input (not echoed on a terminal)\n"
    "  set FTP Password -     the FTP password is only read that way: a command\n"
    "                         line can be read by every user of the PC\n"
    "  status                 the terminal's state for monitoring tools: a summary\n"
    "                         line with performance data, then the details\n"
    "    --warning AGE        WARNING when a punch waits longer (default 7h)\n"
    "    --critical AGE       CRITICAL when a punch waits longer (default 25h);\n"
    "                         AGE is seconds, or a number with s, m, h or d\n"
    "    --json               the same facts as one JSON object\n"
    "    --prometheus         the same facts in the Prometheus text format\n"
    "  --file PATH            this file instead of the user's\n"
    "                         ~/.local/share/Quorvel/setup.ini ($XDG_DATA_HOME/Quorvel)\n"
    "Exit status: 0 done, 1 failed (file unchanged), 2 wrong arguments.\n"
    "status exits 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN (wrong options too);\n"
    "with --json or --prometheus 0 once printed.\n";

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WrongArguments {
    std::string why;  // empty: the usage says it
};

// Wrong options of status: UNKNOWN (3), as monitoring plugins say it.
struct StatusArguments {
    std::string why;
};

constexpr const char* kFromStdin = "-";

std::string ToFileText(const std::string& utf8, const char* what) {
    std::string bytes = Utf8ToCp1252(utf8);
    if (Cp1252ToUtf8(bytes) != utf8) throw Failure(std::string(what) + " has characters that Windows-1252 cannot hold");
    return bytes;
}

// A name that would not read back as the same entry, or would break the file.
void CheckName(const std::string& name, const char* what, const char* forbidden) {
    const bool blankEdge =
        !name.empty() && (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t');
    if (name.empty() || blankEdge || name.find_first_of(forbidden) != std::string::npos || name.front() == ';' ||
        name.front() == '#' || name.front() == '[') {
        throw Failure(std::string("invalid ") + what + " name");
    }
}

// A secret key of the table (the FTP password) is not printed by list (it
// ends up in logs and on screens); get prints it when asked for by name.
const SettingKey* SecretKey(const std::string& section, const std::string& key) {
    const SettingKey* row = FindSettingKey(section, key);
    return row && row->Has(kSecret) ? row : nullptr;
}
bool IsSecret(const std::string& section, const std::string& key) { return SecretKey(section, key) != nullptr; }

std::string Masked(const std::string& value) { return value.empty() ? value : "********"; }

// The value of "set ... -", one bounded line of standard input.
void ReadValue(const char* prompt, std::string& value) {
    switch (ReadSecretLine(prompt, value)) {
        case SecretLine::Read: return;
        case SecretLine::None: throw Failure("no value on standard input");
        case SecretLine::TooLong:
            throw Failure("the value on standard input is longer than " + std::to_string(kMaxSecretLine) + " bytes");
    }
}

void RequireFile(const std::string& path) {
    if (!IsFilePresent(path)) throw Failure("no such file: " + path);
}

// status [--warning AGE] [--critical AGE] [--json | --prometheus]; wrong
// options are UNKNOWN by the monitoring-plugin conventions.
int Status(const std::string& setupIni, const std::vector<std::string>& options) {
    StatusThresholds thresholds;
    enum class Output { Plugin, Json, Prometheus } output = Output::Plugin;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        if ((option == "--warning" || option == "--critical") && i + 1 < options.size()) {
            const std::int64_t age = ParseDuration(options[++i]);
            if (age < 0)
                throw StatusArguments{"not an age: " + options[i] + " (seconds, or a number with s, m, h or d)"};
            (option == "--warning" ? thresholds.warning : thresholds.critical) = age;
        } else if (option == "--json" && output == Output::Plugin) {
            output = Output::Json;
        } else if (option == "--prometheus" && output == Output::Plugin) {
            output = Output::Prometheus;
        } else {
            throw StatusArguments{std::string(kUsage)};
        }
    }
    if (thresholds.warning > thresholds.critical)
        throw StatusArguments{"the --warning age is longer than the --critical one"};
    const StatusFacts facts = GatherStatusFacts(setupIni, InstallationFileCandidates(),
                                                static_cast<std::int64_t>(std::time(nullptr)), QUORVEL_VERSION);
    const StatusJudgement judgement = JudgeStatus(facts, thresholds);
    switch (output) {
        case Output::Json: std::cout << StatusJsonText(facts, judgement); return 0;
        case Output::Prometheus: std::cout << StatusPrometheusText(facts); return 0;
        case Output::Plugin: break;
    }
    std::cout << StatusPluginText(facts, thresholds, judgement);
    return static_cast<int>(judgement.verdict);
}

int Run(const std::vector<std::string>& args) {
    std::size_t i = 0;
    std::string path;
    if (i < args.size() && args[i] == "--file") {
        if (i + 1 >= args.size() || args[i + 1].empty()) throw WrongArguments();
        path = args[i + 1];
        i += 2;
    }
    if (i >= args.size()) throw WrongArguments();
    const std::string command = args[i++];
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    const bool known = (command == "list" && rest.empty()) || (command == "get" && rest.size() == 2) ||
                       (command == "set" && rest.size() == 3) || command == "status";
    if (!known) throw WrongArguments();
    if (command == "status") return Status(path.empty() ? SetupIniIn(UserDataDirPath()) : path, rest);
    if (path.empty()) path = SetupIniIn(GetUserDataDir());

    SettingsFile ini(path);
    ini.RequireReadable();  // a FIFO or a link to a device says so, not a list of defaults

    if (command == "list") {
        RequireFile(path);
        std::string out;  // printed only once every value has been read
        for (const std::string& section : ini.ReadSections()) {
            out += "[" + PrintableLine(section) + "]\n";
            for (const std::string& key : ini.ReadSectionKeys(section)) {
                const std::string value = PrintableLine(ini.ReadString(section, key, ""));
                out += PrintableLine(key) + "=" + (IsSecret(section, key) ? Masked(value) : value) + "\n";
            }
        }
        std::cout << out;
        return 0;
    }

    const std::string section = ToFileText(rest[0], "the section");
    const std::string key = ToFileText(rest[1], "the key");
    if (command == "get") {
        RequireFile(path);
        if (!ini.ValueExists(section, key)) throw Failure("no entry " + rest[1] + " in section [" + rest[0] + "]");
        std::cout << PrintableLine(ini.ReadString(section, key, "")) << "\n";
        return 0;
    }

    CheckName(section, "section", "]\r\n");
    CheckName(key, "key", "=\r\n");
    std::string typed = rest[2];
    // A secret on the command line would stay in the shell's history and
    // show in the process list.
    const SettingKey* secret = SecretKey(section, key);
    if (secret && typed != kFromStdin) {
        std::string name = secret->key;
        for (char& c : name) c = AsciiLower(c);
        throw WrongArguments{"the " + std::string(secret->section) + " " + name + " is read from standard input: set " +
                             secret->section + " " + secret->key + " -"};
    }
    const char* prompt = secret ? "Password: " : "Value: ";
    if (typed == kFromStdin) ReadValue(prompt, typed);
    const std::string value = ToFileText(typed, "the value");
    if (auto problem = CheckSetting(section, key, value)) {
        // setup.ini keeps a boolean as a number; "true" and "false" would read back as the default.
        if (KindOfSetting(section, key) == SettingKind::Boolean) *problem += ": use 1 (true) or 0 (false)";
        throw Failure(Cp1252ToUtf8(*problem));
    }
    ini.WriteString(section, key, value);
    ini.UpdateFile();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    DisableCoreDumps();  // a core file would hold the settings, the FTP password among them
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << kUsage << "\n" << kHelp;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "quorvel-config " QUORVEL_VERSION "\n";
        return 0;
    }
    try {
        return Run(args);
    } catch (const StatusArguments& wrong) {
        std::cout << "QUORVEL UNKNOWN - " << wrong.why << "\n";
        return 3;
    } catch (const WrongArguments& wrong) {
        std::cerr << "quorvel-config: " << (wrong.why.empty() ? kUsage : wrong.why) << "\n";
        return 2;
    } catch (const Failure& e) {
        std::cerr << "quorvel-config: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "quorvel-config: " << PrintableLine(e.what()) << "\n";  // it may quote a value of the file
    }
    return 1;
}
