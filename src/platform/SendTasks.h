#pragma once
// The scheduling seam: the two scheduled tasks that start the program at
// every logon and every six hours, described as the parameter texts of the
// Windows task scheduler's command-line tool, and the TaskScheduler that
// applies them in order (CrontabScheduler on Linux, a recorder in tests).
#include <string>
#include <vector>

// Receives the parameter texts of one SetSendTasks call, in order. It must
// return at once: the tasks are applied in the background and their
// results are neither awaited nor shown.
class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;
    virtual void Apply(std::vector<std::string> parameterTexts) = 0;
};

// The task that starts the program at logon, and the one that starts it
// every 360 minutes.
inline constexpr const char* kLogonTaskName = "send_trsn_6h";
inline constexpr const char* kSixHourTaskName = "send_trsn_logon";

// enabled: delete and create each task (four texts, the logon task first),
// the program's path quoted inside the command "<path>" ciao; otherwise
// delete both (two texts, in the reverse order).
std::vector<std::string> SendTasksParameters(bool enabled, const std::string& programPath);

// Hands SendTasksParameters(enabled, programPath) to the scheduler.
void SetSendTasks(bool enabled, const std::string& programPath, TaskScheduler& scheduler);
