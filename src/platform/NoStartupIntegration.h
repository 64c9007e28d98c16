#pragma once
// INTERIM: applies nothing. Saving the settings calls SetAutoRun and
// SetSendTasks; until the desktop autostart entry and the crontab adapter
// exist, the program passes this and the two settings have no effect on the
// system.
#include "platform/StartupIntegration.h"

class NoStartupIntegration final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};
