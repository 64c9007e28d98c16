#pragma once
// Runs blocking network work off the window thread, one operation at a time,
// while the windows keep painting. An operation (a refresh, a punch, a
// sending) is one or more steps; each step runs on a worker thread while a
// local event loop turns, then its result comes back or its error is
// rethrown.
//
// Who started an operation decides what a person may do meanwhile:
// - the terminal's own work (the minute's refresh, the six-hourly sending)
//   leaves typing and clicking alone; a command a person gives meanwhile
//   waits, with a busy cursor, until that work has ended, then runs;
// - while a person's operation runs, or a command waits, clicks and keys are
//   dropped, never held back and replayed: a double click is one punch.
// Timers still tick during a step: a handler that would start network work
// checks Busy() first and skips it or hands it to RunAfterCurrent.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QObject;

class NetworkWorker {
public:
    enum class Kind { Terminal, Person };

    NetworkWorker();
    ~NetworkWorker();
    NetworkWorker(const NetworkWorker&) = delete;
    NetworkWorker& operator=(const NetworkWorker&) = delete;

    // Marks an operation of several steps for as long as it lives on the
    // stack. Opened inside another operation of the same call (a refresh at
    // the end of a menu command) it joins that one and keeps its kind.
    // Throws std::logic_error when opened from inside a running step: work
    // that arrives during a step must check Busy() instead.
    class Operation {
    public:
        Operation(NetworkWorker& worker, Kind kind);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        NetworkWorker& worker_;
    };

    // An operation is open or a step runs.
    bool Busy() const { return depth_ > 0 || stepRunning_; }

    // One step. Outside any operation the step is an operation of its own,
    // of the Person kind. Throws std::logic_error when a step already runs.
    template <class Work>
    auto Run(Work work) -> std::invoke_result_t<Work&> {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            RunStep([&work] { work(); });
        } else {
            std::optional<Result> result;
            RunStep([&result, &work] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // Runs `task` now when nothing runs, else once the current operation has
    // ended with all its steps; a task that then finds the worker busy again
    // waits again. The task guards its own errors.
    void RunAfterCurrent(std::function<void()> task);
    // As above; the task is skipped when `owner` is gone by then.
    void RunAfterCurrent(QObject* owner, std::function<void()> task);

    // A command a person gave (a click, a menu item), run as a Person
    // operation. Now when nothing runs; during the terminal's own work it
    // waits with a busy cursor and runs right after it, before other waiting
    // tasks; during a person's operation, or while another command waits,
    // it is dropped. A waiting command is skipped when `owner` is gone by
    // then. The command guards its own errors.
    void RunCommand(QObject* owner, std::function<void()> command);

    // A command is waiting for the terminal's work to end.
    bool CommandWaiting() const { return commandWaiting_; }

private:
    class InputDropper;

    void RunStep(const std::function<void()>& work);
    void Close();
    void PostDrain();
    void Drain();
    void UpdateBusyState();

    int depth_ = 0;
    Kind kind_ = Kind::Terminal;
    bool stepRunning_ = false;
    bool commandWaiting_ = false;
    bool dropping_ = false;
    bool busyCursor_ = false;
    std::deque<std::function<void()>> deferred_;
    std::unique_ptr<InputDropper> dropper_;
    std::unique_ptr<QObject> context_;  // owns the posted drains
};
