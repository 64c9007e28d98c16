/*
 * Builds the task scheduler's parameter texts for the two send tasks and hands them, as one
 * ordered list, to a TaskScheduler; no command runs here.
 */
#include "platform/SendTasks.h"

namespace {

std::string Delete(const std::string& task) { return "/delete /f /tn \"" + task + "\""; }

// The /tr value reads, by the Windows command-line rules, "<path>" ciao.
std::string Create(const std::string& task, const std::string& programPath, const std::string& schedule) {
    return "/create /tn \"" + task + "\" /tr \"\\\"" + programPath + "\\\" \"ciao  " + schedule + " /ru \"System\"";
}

}  // namespace

std::vector<std::string> SendTasksParameters(bool enabled, const std::string& programPath) {
    if (!enabled) return {Delete(kSixHourTaskName), Delete(kLogonTaskName)};
    // Each create follows a delete of the same name, so a task already there is removed before its
    // new one is made.
    return {Delete(kLogonTaskName), Create(kLogonTaskName, programPath, "/sc ONLOGON"), Delete(kSixHourTaskName),
            Create(kSixHourTaskName, programPath, "/sc MINUTE /mo 360")};
}

void SetSendTasks(bool enabled, const std::string& programPath, TaskScheduler& scheduler) {
    scheduler.Apply(SendTasksParameters(enabled, programPath));
}
