#pragma once
// What saving the settings changes in the system itself: starting with the
// desktop session and the scheduled FTP sending.
class StartupIntegration {
public:
    virtual ~StartupIntegration() = default;
    virtual void SetAutoRun(bool enabled) = 0;
    virtual void SetSendTasks(bool enabled) = 0;
};
