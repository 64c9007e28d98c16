/*
 * Turns each change to the terminal status into a function queued for a writer thread, which
 * applies every waiting change in one UpdateTerminalStatus call. Record starts the thread once,
 * appends the change and counts it in `recorded`. Run takes the whole queue, writes it without
 * holding the lock, and then sets `done` to the count it saw. Flush waits for `done` to reach the
 * count at its call. The typed methods take the time when they are called, not when the change is
 * written. Shared is held through shared_ptr, so a detached thread keeps it alive.
 */
#include "terminal/StatusRecorder.h"

#include "platform/SystemLog.h"
#include "punchfiles/TransactionsFile.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <unistd.h>
#include <vector>

std::int64_t UnixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// What the caller and the writing thread share; the thread keeps it alive
// when the recorder gives up waiting for it.
struct StatusRecorder::Shared {
    std::string path;
    SystemLog* log;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void(TerminalStatus&)>> waiting;
    std::uint64_t recorded = 0;  // changes handed over so far
    std::uint64_t done = 0;      // of them, written or given up
    bool stop = false;
    bool abandoned = false;  // the recorder is gone: no more log lines

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            // With stop set and changes still waiting, the loop writes them before it returns; it
            // ends only on an empty queue.
            changed.wait(lock, [this] { return stop || !waiting.empty(); });
            if (waiting.empty()) return;
            auto batch = std::move(waiting);
            // A moved-from vector is valid but unspecified, so it is cleared before Record appends
            // again.
            waiting.clear();
            // Read under the same lock as the batch, so it counts exactly the changes written now.
            // For example, if 3 are taken and a 4th arrives during the write, done becomes 3, and
            // a Flush waiting for 4 keeps waiting.
            const std::uint64_t upTo = recorded;
            // Unlocked during the file work, so Record and Flush never wait for the disk.
            lock.unlock();
            std::string why;
            bool written = false;
            try {
                written = UpdateTerminalStatus(
                    path,
                    [&batch](TerminalStatus& s) {
                        for (const auto& change : batch) change(s);
                    },
                    why);
            } catch (const std::exception& error) {
                why = error.what();
            }
            lock.lock();
            if (!written && !abandoned) LogFailure(*log, "status file", why);
            // A batch that failed also counts as done, so Flush ends after a failed write as well.
            done = upTo;
            changed.notify_all();
        }
    }
};

StatusRecorder::StatusRecorder(std::string path, SystemLog& log, UnixClock now)
    : now_(std::move(now)), shared_(std::make_shared<Shared>()) {
    // An unreadable or missing file gives a default TerminalStatus.
    atStart_ = ReadTerminalStatus(path).value_or(TerminalStatus{});
    shared_->path = std::move(path);
    shared_->log = &log;
}

StatusRecorder::~StatusRecorder() {
    // The thread exists only after a first Record (call_once), so there is nothing to stop or
    // join.
    if (!writer_.joinable()) return;  // nothing was recorded
    const bool flushed = Flush(2);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        // Set only when the flush timed out: the thread, still writing, then adds no log line once
        // the recorder has gone.
        shared_->abandoned = !flushed;
        shared_->changed.notify_all();
    }
    // A write that hangs (a dead network folder) never keeps the program alive.
    if (flushed) writer_.join();
    else writer_.detach();
}

void StatusRecorder::Record(std::function<void(TerminalStatus&)> change) {
    // The thread starts with the first record: a start that records nothing
    // (a windowless one with nothing to send) pays nothing for it.
    std::call_once(started_, [this] { writer_ = std::thread([shared = shared_] { shared->Run(); }); });
    std::lock_guard lock(shared_->mutex);
    shared_->waiting.push_back(std::move(change));
    ++shared_->recorded;
    shared_->changed.notify_all();
}

bool StatusRecorder::Flush(int seconds) {
    std::unique_lock lock(shared_->mutex);
    const std::uint64_t target = shared_->recorded;
    // The target is fixed at the call, so changes recorded later are not waited for; false on
    // timeout.
    return shared_->changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return shared_->done >= target; });
}

void StatusRecorder::SendingSucceeded() {
    Record([time = Now()](TerminalStatus& s) { s.lastSendingSuccess = time; });
}

void StatusRecorder::SendingFailed(const std::string& reason, FtpFailure kind) {
    Record([time = Now(), reason, kind](TerminalStatus& s) {
        s.lastSendingFailure = time;
        s.lastSendingFailureReason = reason;
        s.lastSendingFailureKind = kind;
    });
}

void StatusRecorder::OnlineExchange(bool ok, const std::string& reason) {
    // The reason is dropped on success.
    Record([outcome = LastOutcome{Now(), ok, ok ? std::string() : reason}](TerminalStatus& s) {
        s.onlineExchange = outcome;
    });
}

void StatusRecorder::TimeServerReading(bool ok, const std::string& reason) {
    Record([outcome = LastOutcome{Now(), ok, ok ? std::string() : reason}](TerminalStatus& s) {
        s.timeServerReading = outcome;
    });
}

void StatusRecorder::AreaAttemptsNow(ProtectedAreaName area, AreaAttempts attempts) {
    Record([area, attempts](TerminalStatus& s) {
        (area == ProtectedAreaName::Settings ? s.settingsArea : s.badgeArea) = attempts;
    });
}

void StatusRecorder::TerminalRunning(bool running) {
    const std::int64_t pid = ::getpid();
    // The start time goes with the pid; on stopping, 0 is used and only the pid comparison below
    // matters.
    const std::uint64_t start = running ? ProcessStartTime(pid) : 0;
    Record([running, pid, start](TerminalStatus& s) {
        if (running) {
            s.terminalPid = pid;
            s.terminalStart = start;
        } else if (s.terminalPid == pid) {  // a later terminal's record stays
            s.terminalPid = 0;
            s.terminalStart = 0;
        }
    });
}

bool SendAndRecord(const std::function<bool()>& send, const std::string& pathTrsn, StatusRecorder* status) {
    bool sent = false;
    try {
        sent = send();
    } catch (const FtpError& error) {
        if (status) status->SendingFailed(error.what(), error.kind());
        throw;
    } catch (const std::exception& error) {
        if (status) status->SendingFailed(error.what(), FtpFailure::Other);
        throw;
    }
    if (status) {
        // For example, a false answer with no undelivered file (nothing punched) is recorded as a
        // success.
        if (sent || !HasUndeliveredTrsn(pathTrsn)) status->SendingSucceeded();
        else status->SendingFailed("not sent: no backup copy of " + pathTrsn, FtpFailure::Other);
    }
    return sent;
}
