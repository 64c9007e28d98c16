#pragma once
// Secrets (passwords) reach the tools on standard input, never on the command
// line, which every user of the PC can read in the process list and which
// stays in the shell's history.
#include <cstddef>
#include <string>

// The longest line ReadSecretLine takes: far beyond any value setup.ini can
// keep (341 characters) or a password anyone types, and small enough that an
// endless input (</dev/zero) is refused at once instead of filling memory.
inline constexpr std::size_t kMaxSecretLine = 4096;

enum class SecretLine {
    Read,     // a line, in `line`
    None,     // nothing to read
    TooLong,  // more than kMaxSecretLine bytes before the line end; `line` is empty
};

// Reads one line from standard input, without its line end (LF or CR LF),
// reading no further than kMaxSecretLine bytes and the line end. On a
// terminal it first writes `prompt` to standard error and does not echo the
// typing.
SecretLine ReadSecretLine(const char* prompt, std::string& line);
