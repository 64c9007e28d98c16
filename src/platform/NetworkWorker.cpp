#include "platform/NetworkWorker.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

void NetworkWorker::RunErased(const std::function<void()>& work) {
    if (busy_) throw std::logic_error("a network operation is already running");
    busy_ = true;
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
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    busy_ = false;
    if (!deferred_.empty()) {
        QTimer::singleShot(0, [tasks = std::exchange(deferred_, {})] {
            for (const auto& task : tasks) task();
        });
    }
    if (error) std::rethrow_exception(error);
}

void NetworkWorker::RunAfterCurrent(std::function<void()> task) {
    if (busy_) deferred_.push_back(std::move(task));
    else task();
}
