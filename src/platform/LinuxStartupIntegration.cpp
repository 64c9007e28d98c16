/*
 * Forwards autorun to the XDG autostart object, and the send tasks to SetSendTasks with the
 * program path and scheduler it holds.
 */
#include "platform/LinuxStartupIntegration.h"

#include <utility>

LinuxStartupIntegration::LinuxStartupIntegration(std::string programPath, XdgAutostart autostart,
                                                 TaskScheduler& scheduler)
    : programPath_(std::move(programPath)), autostart_(std::move(autostart)), scheduler_(scheduler) {}

void LinuxStartupIntegration::SetAutoRun(bool enabled) { autostart_.Set(enabled); }

// The leading :: calls the free SetSendTasks, not this member.
void LinuxStartupIntegration::SetSendTasks(bool enabled) { ::SetSendTasks(enabled, programPath_, scheduler_); }

bool LinuxStartupIntegration::HasAutoRunEntry() { return autostart_.HasEntry(); }
