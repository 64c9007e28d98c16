// quorvel-hash-password [KEY]: reads one password line from standard input
// (never from the command line, which other users can see in the process
// list) and prints its libsodium hash, as "KEY=<hash>" when a key name is
// given, ready for the [Passwords] section of installation.ini:
//   quorvel-hash-password SettingsAreaPassword
// The password is taken as UTF-8 and hashed as the Windows-1252 bytes the
// program compares. Exit status: 0 printed, 1 no usable password, 2 wrong
// arguments (the usage on stderr). --help and --version print on stdout.
#include "common/Windows1252.h"
#include "config/Installation.h"
#include "platform/CoreDumps.h"
#include "platform/SecretInput.h"

#include <cstdio>
#include <iostream>
#include <sodium.h>
#include <string>

namespace {

constexpr const char* kUsage = "usage: quorvel-hash-password [KEY] < password";
constexpr const char* kHelp =
    "       quorvel-hash-password --help | --version\n"
    "Reads one password line from standard input (not echoed on a terminal) and\n"
    "prints its hash for the [Passwords] section of installation.ini, as\n"
    "KEY=<hash> when KEY is given (SettingsAreaPassword, BadgeAreaPassword).\n"
    "Exit status: 0 printed, 1 no usable password, 2 wrong arguments.\n";

int Fail(const std::string& message) {
    std::cerr << "quorvel-hash-password: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    DisableCoreDumps();  // a core file would hold the password
    const std::string key = argc == 2 ? argv[1] : "";
    if (key == "--help") {
        std::cout << kUsage << "\n" << kHelp;
        return 0;
    }
    if (key == "--version") {
        std::cout << "quorvel-hash-password " QUORVEL_VERSION "\n";
        return 0;
    }
    if (argc > 2 || (argc == 2 && (key.empty() || key[0] == '-' || key.find('=') != std::string::npos))) {
        Fail(kUsage);
        return 2;
    }
    std::string line;
    switch (ReadSecretLine("Password: ", line)) {
        case SecretLine::Read: break;
        case SecretLine::None: return Fail("no password on standard input");
        case SecretLine::TooLong:
            return Fail("the password on standard input is longer than " + std::to_string(kMaxSecretLine) + " bytes");
    }
    if (line.empty()) return Fail("the password is empty");
    std::string password = Utf8ToCp1252(line);
    const bool representable = Cp1252ToUtf8(password) == line;
    std::string hash;
    if (representable) hash = HashAreaPassword(password);
    sodium_memzero(line.data(), line.size());
    sodium_memzero(password.data(), password.size());
    if (!representable) return Fail("the password has characters that Windows-1252 cannot hold");
    std::cout << (key.empty() ? "" : key + "=") << hash << "\n";
    return 0;
}
