#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "config/Installation.h"
#include "platform/CoreDumps.h"
#include "platform/SingleInstance.h"
#include "platform/SystemLog.h"
#include "terminal/StartWithoutWindow.h"
#include "terminal/StatusRecorder.h"
#include "terminal/WindowPart.h"

#include <iostream>
#include <memory>

// No Qt here: the windows are a library that only a start with windows loads
// (see WindowPart.h).
int main(int argc, char** argv) {
    DisableCoreDumps();  // a core file would hold the settings and the punches
    // One terminal per user. A start without a display, or while the user's
    // terminal runs, only sends the transactions file and ends; a lock that
    // another user holds does not count.
    // Nothing is shown then: a failure goes to standard error and the system log.
    const std::unique_ptr<SystemLog> systemLog = MakeSystemLog();
    const auto sendWithoutWindow = [&systemLog] {
        // The data folder is made by the settings' loading, not here: a start
        // that fails before it leaves nothing behind.
        StatusRecorder status(StatusFilePath(UserDataDirPath()), *systemLog);
        return SendWithoutWindow([] { return LoadInstallationSettings(); }, SystemClock(), std::cerr, *systemLog,
                                 &status);
    };
    if (!HasDisplay()) return sendWithoutWindow();
    SingleInstanceLock instance(GetUserDataDir());  // held until the windows are closed
    if (!instance.Problem().empty()) LogFailure(*systemLog, "one terminal per user", instance.Problem());
    // Another user holding this user's lock is worth a word on screen too.
    if (instance.HeldByOtherUser()) std::cerr << kAppTitle << ": " << instance.Problem() << '\n';
    if (instance.HeldByAnother()) return sendWithoutWindow();

    PreferXWayland();
    return RunWindowLibrary(WindowLibraryPath(RunningProgramPath()), {&argc, argv, systemLog.get(), &instance},
                            std::cerr);
}
