#pragma once
// Stand-ins shared by the window tests.
#include "common/DateTime.h"
#include "platform/FileManager.h"
#include "platform/StartupIntegration.h"
#include "platform/SystemLog.h"

#include <string>
#include <vector>

// Always 05/03/2024 08.07.42.
class FixedClock final : public Clock {
public:
    TDateTime Now() const override { return EncodeDateTime({2024, 3, 5, 8, 7, 42, 0}); }
};

// Changes nothing in the system.
class NoStartup final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

// Records what the program asks of the system: "SetAutoRun(1)",
// "SetSendTasks(0)", in order. autoRunEntry is what HasAutoRunEntry answers.
class RecordingStartup final : public StartupIntegration {
public:
    int calls = 0;
    std::vector<std::string> applied;
    bool autoRunEntry = false;
    void SetAutoRun(bool enabled) override { Record("SetAutoRun", enabled); }
    void SetSendTasks(bool enabled) override { Record("SetSendTasks", enabled); }
    bool HasAutoRunEntry() override { return autoRunEntry; }

private:
    void Record(const char* what, bool enabled) {
        ++calls;
        applied.push_back(std::string(what) + (enabled ? "(1)" : "(0)"));
    }
};

// The system log of a test: the lines that would have gone to syslog.
class RecordingSystemLog final : public SystemLog {
public:
    std::vector<std::string> lines;
    void Write(const std::string& line) override { lines.push_back(line); }
};

// Records what would have been handed to the desktop: "show <path>",
// "open <path>".
class RecordingFileManager final : public FileManager {
public:
    std::vector<std::string> calls;
    void ShowItem(const std::string& path) override { calls.push_back("show " + path); }
    void OpenFile(const std::string& path) override { calls.push_back("open " + path); }
};
