#include "platform/LinuxStartupIntegration.h"

#include <unistd.h>

#include <utility>

LinuxStartupIntegration::LinuxStartupIntegration(std::string programPath, XdgAutostart autostart,
                                                 TaskScheduler& scheduler)
    : programPath_(std::move(programPath)), autostart_(std::move(autostart)), scheduler_(scheduler) {}

void LinuxStartupIntegration::SetAutoRun(bool enabled) { autostart_.Set(enabled); }

void LinuxStartupIntegration::SetSendTasks(bool enabled) { ::SetSendTasks(enabled, programPath_, scheduler_); }

bool LinuxStartupIntegration::HasAutoRunEntry() { return autostart_.HasEntry(); }

std::string RunningProgramPath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}
