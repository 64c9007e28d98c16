#include "platform/SecretInput.h"

#include <algorithm>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

// What was read of a refused line may be a password.
void Wipe(std::string& line) {
    std::fill(line.begin(), line.end(), '\0');
    line.clear();
}

SecretLine ReadBoundedLine(std::string& line) {
    line.clear();
    bool any = false;
    for (int c = std::cin.get(); c != std::char_traits<char>::eof(); c = std::cin.get()) {
        any = true;
        if (c == '\n') break;
        // One byte more than the bound may be the CR of a CR LF line end.
        if (line.size() > kMaxSecretLine) {
            Wipe(line);
            return SecretLine::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxSecretLine) {
        Wipe(line);
        return SecretLine::TooLong;
    }
    return any ? SecretLine::Read : SecretLine::None;
}

}  // namespace

SecretLine ReadSecretLine(const char* prompt, std::string& line) {
    termios saved{};
    const bool quiet = ::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios noEcho = saved;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        std::cerr << prompt << std::flush;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    const SecretLine result = ReadBoundedLine(line);
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    return result;
}
