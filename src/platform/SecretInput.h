#pragma once
// Secrets (passwords) reach the tools on standard input, never on the command
// line, which every user of the PC can read in the process list and which
// stays in the shell's history.
#include <string>

// Reads one line from standard input, without its line end (LF or CR LF).
// On a terminal it first writes `prompt` to standard error and does not echo
// the typing. False when there is no line to read.
bool ReadSecretLine(const char* prompt, std::string& line);
