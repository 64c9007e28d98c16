#pragma once
// The scheduled tasks in the current user's crontab. Each task text is
// applied to the table in order, one line per task, tagged with the task
// name ("... # Quorvel task send_trsn_6h"); every other line is kept byte
// for byte. A logon schedule becomes "@reboot", every 360 minutes
// "0 */6 * * *"; the line runs '<program path>' ciao.
//
// The crontab program ("crontab -l" to read, "crontab -" to install) runs on
// a worker thread of this object, never awaited by the caller, and only when
// the table has to change: after the first reading the table is remembered,
// so asking again for what it already holds starts no process. Without a
// crontab program nothing changes and nothing is reported; after a reading
// or an installing that failed, nothing more is tried until the next run.
#include "common/UniqueFd.h"
#include "platform/SendTasks.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CrontabScheduler final : public TaskScheduler {
public:
    // crontabProgram: a path, or a name looked up on PATH at each start;
    // one that runs longer than timeoutSeconds is killed.
    explicit CrontabScheduler(std::string crontabProgram = "crontab", int timeoutSeconds = 30);
    // Finishes the work already asked for, but gives it one second: then a
    // crontab still running is killed, the rest is dropped, and the worker
    // ends. A crontab that hangs never keeps the program alive.
    ~CrontabScheduler() override;
    CrontabScheduler(const CrontabScheduler&) = delete;
    CrontabScheduler& operator=(const CrontabScheduler&) = delete;

    void Apply(std::vector<std::string> parameterTexts) override;

    // Blocks until every Apply so far has been carried out (tests).
    void WaitUntilIdle();

private:
    void Work();
    void Carry(const std::vector<std::string>& texts);

    std::string program_;
    int timeoutSeconds_;
    // Written by the destructor when the second is over: the crontab
    // running is killed, and any started later at once.
    UniqueFd cancelRead_;
    UniqueFd cancelWrite_;
    // Worker only: the table as last read or installed; a failed reading or
    // installing ends the work of this run.
    std::optional<std::string> known_;
    bool failed_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::string>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
