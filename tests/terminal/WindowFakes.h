/*
 * Window test fakes: a clock fixed at one moment, and a startup integration that counts setter
 * calls and never reports an auto-run entry.
 */
#pragma once
// Stand-ins shared by the window tests.
#include "common/DateTime.h"
#include "platform/StartupIntegration.h"

// Always 05/03/2024 08.07.42.
class FixedClock final : public Clock {
public:
    TDateTime Now() const override { return EncodeDateTime({2024, 3, 5, 8, 7, 42, 0}); }
};

class RecordingStartup final : public StartupIntegration {
public:
    // Both setters raise this one count, so a test cannot tell which of them was called.
    int calls = 0;
    void SetAutoRun(bool) override { ++calls; }
    void SetSendTasks(bool) override { ++calls; }
    bool HasAutoRunEntry() override { return false; }
};
