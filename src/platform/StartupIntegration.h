#pragma once
// What saving the settings changes in the system itself: starting with the
// desktop session and the scheduled FTP sending.
class StartupIntegration {
public:
    virtual ~StartupIntegration() = default;
    virtual void SetAutoRun(bool enabled) = 0;
    virtual void SetSendTasks(bool enabled) = 0;
    // True when the start-with-session entry exists and names a program.
    virtual bool HasAutoRunEntry() = 0;
};
