#pragma once
// Runs one blocking network operation at a time off the window thread while
// the window keeps painting: a local event loop that excludes user input
// spins until the operation ends, then its result comes back or its error is
// rethrown. Timers still tick meanwhile; a handler that would start another
// operation checks Busy() first and skips or defers its work.
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class NetworkWorker {
public:
    bool Busy() const { return busy_; }

    // Throws std::logic_error when another operation is running.
    template <class Work>
    auto Run(Work work) -> std::invoke_result_t<Work&> {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            RunErased([&work] { work(); });
        } else {
            std::optional<Result> result;
            RunErased([&result, &work] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // Runs `task` now when no operation is running, else right after the
    // current one ends (from the event loop). The task guards its own errors.
    void RunAfterCurrent(std::function<void()> task);

private:
    void RunErased(const std::function<void()>& work);
    bool busy_ = false;
    std::vector<std::function<void()>> deferred_;
};
