#pragma once
// Starting with the desktop session through the XDG autostart entry, and the
// scheduled sending through a task scheduler (the user's crontab).
#include <string>

#include "platform/SendTasks.h"
#include "platform/StartupIntegration.h"
#include "platform/XdgAutostart.h"

class LinuxStartupIntegration final : public StartupIntegration {
public:
    // programPath: the full path of the running program, named by the
    // autostart entry and the scheduled tasks.
    LinuxStartupIntegration(std::string programPath, XdgAutostart autostart, TaskScheduler& scheduler);

    void SetAutoRun(bool enabled) override;
    void SetSendTasks(bool enabled) override;
    bool HasAutoRunEntry() override;

private:
    std::string programPath_;
    XdgAutostart autostart_;
    TaskScheduler& scheduler_;
};
