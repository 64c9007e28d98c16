#pragma once
// Records what the terminal's network work and its area prompts came to in
// the status file (punchfiles/TerminalStatus.h), on a thread of its own: a
// punch, a sending or a refresh never waits for the file, and a failure to
// write it only leaves a line in the system log.
#include "punchfiles/TerminalStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SystemLog;

// Unix seconds now (the PC clock).
std::int64_t UnixNow();

enum class ProtectedAreaName { Settings, Badges };

class StatusRecorder {
public:
    using UnixClock = std::function<std::int64_t()>;
    // Reads the file at `path` once, for AtStart.
    StatusRecorder(std::string path, SystemLog& log, UnixClock now = UnixNow);
    // Writes what is still waiting, for at most two seconds.
    ~StatusRecorder();
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    std::int64_t Now() const { return now_(); }
    // The file as it was when the recorder was made (a file that cannot be
    // read counts as empty).
    const TerminalStatus& AtStart() const { return atStart_; }

    // Each records its outcome with the time of the call.
    void SendingSucceeded();
    void SendingFailed(const std::string& reason, FtpFailure kind);
    void OnlineExchange(bool ok, const std::string& reason);
    void TimeServerReading(bool ok, const std::string& reason);
    void AreaAttemptsNow(ProtectedAreaName area, AreaAttempts attempts);
    // This process as the terminal that runs with windows, or no longer.
    void TerminalRunning(bool running);

    // Any change, applied to the file's facts in the order given.
    void Record(std::function<void(TerminalStatus&)> change);
    // Waits (at most `seconds`) until everything recorded so far is written
    // or given up; true when it was.
    bool Flush(int seconds = 5);

private:
    struct Shared;
    UnixClock now_;
    TerminalStatus atStart_;
    std::shared_ptr<Shared> shared_;
    std::once_flag started_;
    std::thread writer_;
};

// The sending of the transactions file through `send`, its outcome recorded
// (nothing when `status` is null) and its answer or error handed on. The
// sending logs in before it looks for lines, so an answer false that leaves
// nothing undelivered (nothing to send) counts as a successful sending; one
// that leaves lines (no backup copy) and an error count as failed.
bool SendAndRecord(const std::function<bool()>& send, const std::string& pathTrsn, StatusRecorder* status);
