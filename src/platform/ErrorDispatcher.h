#pragma once
// The one place where an error that escapes an event handler ends up. Qt must
// never see an exception, so every slot and timer handler runs inside
// Guarded(), which catches and hands the error over here.
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

class Dialogs;
class SystemLog;

class ErrorDispatcher {
public:
    using Handler = std::function<void(const std::exception& error)>;

    // `log` is the system log for what no window shows; the installed handler
    // and the windows reach it through SystemLog().
    ErrorDispatcher(Dialogs& dialogs, ::SystemLog& log) : dialogs_(dialogs), log_(log) {}

    // Until a handler is installed: the stop-icon error box with the error's
    // text, a full stop added when it has none. Afterwards: the handler only.
    void Dispatch(const std::exception& error);

    // The stop-icon error box, handler or not: for the part of a window's
    // creation that runs later, whose error shows as it would have then.
    void ShowErrorBox(const std::exception& error);

    // The application-wide handler, installed once the window that owns it
    // exists; it replaces the error box from then on.
    void InstallHandler(Handler handler) { handler_ = std::move(handler); }

    ::SystemLog& SystemLog() const { return log_; }

private:
    Dialogs& dialogs_;
    ::SystemLog& log_;
    Handler handler_;
};

// Runs the handler body; an error that escapes it ends the body there and
// goes to the dispatcher.
template <class Body>
void Guarded(ErrorDispatcher& errors, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        errors.Dispatch(error);
    } catch (...) {
        errors.Dispatch(std::runtime_error("Unknown exception"));
    }
}

// A guarded slot for QObject::connect; any signal arguments are ignored.
template <class Body>
auto GuardedSlot(ErrorDispatcher& errors, Body body) {
    return [&errors, body = std::move(body)]() noexcept { Guarded(errors, body); };
}
