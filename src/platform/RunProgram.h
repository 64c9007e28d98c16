#pragma once
// Starting a helper program without a shell: an argument vector, the input
// for its standard input, and its two outputs collected.
#include <string>
#include <vector>

struct ProgramResult {
    bool started = false;  // false: not found or not startable; nothing ran
    int exitStatus = -1;   // the exit status; -1 when it did not exit normally
    std::string out;       // standard output
    std::string err;       // standard error
};

// Runs argv[0] (looked up on PATH when it holds no "/") with argv, input on
// its standard input and no other descriptor of ours, in a process group of
// its own, and waits for it. A program still running after timeoutSeconds,
// or once `cancelFd` (when not -1) becomes readable, is killed with its
// group (exitStatus -1). Should the program end meanwhile without waiting
// (exit(), as Qt does when its display goes away), the group is killed too:
// no helper outlives the terminal.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds = 30,
                         int cancelFd = -1);
