#include "platform/NetworkWorker.h"

#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Installed on the application while input must be dropped: clicks and keys
// are eaten as they arrive, so nothing is left over to be replayed later.
class NetworkWorker::InputDropper final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(event->type()); }
};

NetworkWorker::NetworkWorker() : dropper_(std::make_unique<InputDropper>()), context_(std::make_unique<QObject>()) {}

NetworkWorker::~NetworkWorker() {
    if (dropping_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(dropper_.get());
    if (busyCursor_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

NetworkWorker::Operation::Operation(NetworkWorker& worker, Kind kind) : worker_(worker) {
    if (worker.stepRunning_) throw std::logic_error("a network operation is already running");
    if (worker.depth_++ == 0) worker.kind_ = kind;
}

NetworkWorker::Operation::~Operation() { worker_.Close(); }

void NetworkWorker::Close() {
    if (--depth_ > 0) return;
    kind_ = Kind::Terminal;
    UpdateBusyState();
    PostDrain();
}

void NetworkWorker::RunStep(const std::function<void()>& work) {
    if (stepRunning_) throw std::logic_error("a network operation is already running");
    std::optional<Operation> own;  // a lone step is an operation of its own
    if (depth_ == 0) own.emplace(*this, Kind::Person);

    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&work, &error] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    // finished is emitted on the worker thread; the queued quit reaches the
    // loop even when the work ends before exec() starts.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    stepRunning_ = true;
    UpdateBusyState();
    thread->start();
    // All events, input included: input is either handled (the terminal's
    // own work) or dropped by the filter, never held back.
    loop.exec();
    thread->wait();
    stepRunning_ = false;
    UpdateBusyState();
    if (error) std::rethrow_exception(error);
}

void NetworkWorker::UpdateBusyState() {
    const bool drop = stepRunning_ && (kind_ == Kind::Person || commandWaiting_);
    if (drop != dropping_ && QCoreApplication::instance()) {
        if (drop) QCoreApplication::instance()->installEventFilter(dropper_.get());
        else QCoreApplication::instance()->removeEventFilter(dropper_.get());
        dropping_ = drop;
    }
    const bool cursor = commandWaiting_ || (stepRunning_ && kind_ == Kind::Person);
    if (cursor != busyCursor_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (cursor) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else QGuiApplication::restoreOverrideCursor();
        busyCursor_ = cursor;
    }
}

void NetworkWorker::PostDrain() {
    if (!deferred_.empty()) QTimer::singleShot(0, context_.get(), [this] { Drain(); });
}

void NetworkWorker::Drain() {
    // Whatever runs now posts another drain when its operation ends.
    if (Busy() || deferred_.empty()) return;
    std::function<void()> task = std::move(deferred_.front());
    deferred_.pop_front();
    task();
    PostDrain();
}

void NetworkWorker::RunAfterCurrent(std::function<void()> task) {
    if (Busy()) deferred_.push_back(std::move(task));
    else task();
}

void NetworkWorker::RunAfterCurrent(QObject* owner, std::function<void()> task) {
    RunAfterCurrent([owner = QPointer<QObject>(owner), task = std::move(task)] {
        if (owner) task();
    });
}

void NetworkWorker::RunCommand(QObject* owner, std::function<void()> command) {
    // Input during a person's network step, or a second command while one
    // waits (a double click): dropped.
    if (commandWaiting_ || (stepRunning_ && kind_ == Kind::Person)) return;
    auto run = [this, owner = QPointer<QObject>(owner), command = std::move(command)] {
        commandWaiting_ = false;
        UpdateBusyState();
        if (!owner) return;
        Operation operation(*this, Kind::Person);
        command();
    };
    // Idle, or between the steps of a person's operation (a dialog it
    // opened): now. During the terminal's own work: right after it.
    if (!Busy() || kind_ == Kind::Person) {
        run();
        return;
    }
    commandWaiting_ = true;
    UpdateBusyState();
    deferred_.push_front(std::move(run));
}
