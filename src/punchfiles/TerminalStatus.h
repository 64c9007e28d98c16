#pragma once
// The terminal's status file: how its last sendings, online exchanges of a
// punch and time-server readings went, the wrong area passwords in a row,
// and the process of the terminal that runs with windows. It lies in the
// data folder beside setup.ini, private (0600), replaced atomically under a
// lock of its own; `quorvel-config status` reads it for monitoring tools.
// One "key=value" line per fact; times are Unix seconds, 0 for never.
#include "serverlink/FtpError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One kind of network work: its last outcome.
struct LastOutcome {
    std::int64_t time = 0;  // 0: never
    bool ok = false;
    std::string reason;  // the failure's text (libcurl's or the server's); empty on success
};

// The wrong passwords in a row at one protected area.
struct AreaAttempts {
    int failures = 0;
    std::int64_t lastFailure = 0;
    friend bool operator==(const AreaAttempts&, const AreaAttempts&) = default;
};

struct TerminalStatus {
    std::int64_t lastSendingSuccess = 0;
    std::int64_t lastSendingFailure = 0;
    std::string lastSendingFailureReason;
    FtpFailure lastSendingFailureKind = FtpFailure::Other;
    LastOutcome onlineExchange;
    LastOutcome timeServerReading;
    AreaAttempts settingsArea, badgeArea;
    // The terminal with windows while it runs: its process and that
    // process's start (field 22 of /proc/PID/stat), so a reused process id
    // is not taken for it. 0 when none runs or it ended cleanly.
    std::int64_t terminalPid = 0;
    std::uint64_t terminalStart = 0;
};

// A failed sending's kind as the status file and the reports name it:
// "login", "certificate" or "other".
const char* FtpFailureName(FtpFailure kind);

// The status file of the data folder `dataFolder`.
std::string StatusFilePath(const std::string& dataFolder);

// The facts of the file; a missing file gives a status with nothing in it
// yet; nullopt when the file exists but cannot be read (or is not a regular
// file, or is larger than any status file). Lines not understood are skipped.
std::optional<TerminalStatus> ReadTerminalStatus(const std::string& path);

// The file's text for `status` (reasons with control characters as blanks).
std::string StatusFileText(const TerminalStatus& status);

// Reads the file, applies `change` and replaces the file, under the lock
// file path + ".lock" (waited for at most about two seconds; never followed
// through a link). False, with the reason in `why`, when it could not.
bool UpdateTerminalStatus(const std::string& path, const std::function<void(TerminalStatus&)>& change,
                          std::string& why);

// This process's start time as /proc/PID/stat field 22 gives it; 0 when it
// cannot be read.
std::uint64_t ProcessStartTime(std::int64_t pid);

// True when the terminal recorded in `status` runs now (the process exists
// and started when recorded).
bool IsTerminalRunning(const TerminalStatus& status);
