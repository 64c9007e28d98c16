// The program's windows: built as the library quorvel-windows.so, which
// main() loads only when it opens them.
#include "badges/BadgeListWindow.h"
#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "config/Installation.h"
#include "platform/ApplicationSetup.h"
#include "platform/CrontabScheduler.h"
#include "platform/DesktopFileManager.h"
#include "platform/ErrorDispatcher.h"
#include "platform/LinuxStartupIntegration.h"
#include "platform/NetworkWorker.h"
#include "platform/QtDialogs.h"
#include "platform/SingleInstance.h"
#include "platform/SystemLog.h"
#include "platform/XdgAutostart.h"
#include "punchfiles/ExportWindow.h"
#include "serverlink/HttpClient.h"
#include "setup/FirstRunWizard.h"
#include "setup/SettingsWindow.h"
#include "terminal/AboutWindow.h"
#include "terminal/BadgeLookup.h"
#include "terminal/MainWindow.h"
#include "terminal/PunchOutcomeWindow.h"
#include "terminal/StartWithoutWindow.h"
#include "terminal/StatusRecorder.h"
#include "terminal/WindowPart.h"

#include <QApplication>
#include <QFile>

#include <exception>
#include <iostream>
#include <optional>

// The only symbol the library shows (see WindowPart.h).
extern "C" __attribute__((visibility("default"))) int QuorvelStartWithWindows(const WindowStart& start) {
    QApplication app(*start.argc, start.argv);
    // The title names the per-user data folder too. No display name: Qt would
    // append it to every window caption that does not already end with it.
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    // Docks and task switchers find the menu entry's name and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("it.quorvel.Quorvel"));
    // The program ends only when the main window closes or the wizard ends it.
    if (!SetUpApplication(app)) std::cerr << "quorvel: Qt's Italian translations (qtbase_it.qm) not found\n";

    QtDialogs dialogs;
    ErrorDispatcher errors(dialogs, *start.log);

    std::optional<InstallationSettings> installation;
    try {
        installation = LoadInstallationSettings();
    } catch (const std::exception& error) {  // the error names the file
        LogFailure(*start.log, "installation settings", error.what());
        errors.Dispatch(error);
        return 1;
    }
    ReportRefusedSettings(*installation, std::cerr, *start.log);

    SystemClock clock;
    CurlHttpClient http(installation->Tls, start.log);  // TLS failures go to the system log
    NetworkWorker network;
    std::string program = RunningProgramPath();
    if (program.empty()) program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    CrontabScheduler scheduler;  // "crontab" looked up on PATH; ended within a second after the windows are gone
    LinuxStartupIntegration startup(program, XdgAutostart(GetUserConfigDir() + "/autostart", program), scheduler);

    // The outcomes for monitoring; written on a thread of its own, so no punch waits for it.
    StatusRecorder status(StatusFilePath(GetUserDataDir()), *start.log);
    status.TerminalRunning(true);

    // Each window is created once, in this order, and lives until the end.
    DesktopFileManager files;
    MainWindow mainWindow({clock, dialogs, errors, network, http, startup, *installation, BadgeFileLookup(dialogs),
                           kSysClassNet, &files, &status});
    FirstRunWizard wizard({dialogs, errors, startup, mainWindow.GlobalVar, &mainWindow});
    mainWindow.SetWizard(&wizard);
    SettingsWindow settingsWindow({dialogs, errors, network, http, startup, *installation, mainWindow.GlobalVar,
                                   [&mainWindow] { mainWindow.LoadGlobalVar(); }, &mainWindow});
    mainWindow.SetSettingsWindow(&settingsWindow);
    PunchOutcomeWindow outcomeWindow;
    mainWindow.SetOutcomeWindow(&outcomeWindow);
    BadgeListWindow badgeWindow({dialogs, errors, mainWindow.GlobalVar, &mainWindow, &wizard});
    mainWindow.SetBadgeWindow(&badgeWindow);
    wizard.SetBadgeWindow(&badgeWindow);
    mainWindow.SetAfterFirstPaint([&badgeWindow] { badgeWindow.LoadAtStart(); });
    // The export window installs the error handler.
    ExportWindow exportWindow({dialogs, errors, files, mainWindow.GlobalVar, &mainWindow});
    mainWindow.SetExportWindow(&exportWindow);
    AboutWindow aboutWindow(*installation, errors, &mainWindow);
    mainWindow.SetAboutWindow(&aboutWindow);

    if (!EndProgramAtSessionEnd(app)) LogFailure(*start.log, "session end", "SIGTERM and SIGHUP cannot be watched");
    mainWindow.show();
    const int exitStatus = app.exec();
    // A start right after this one opens its terminal; shutting down (a
    // crontab update still running, say) no longer holds it back.
    start.instance->Release();
    status.TerminalRunning(false);
    return exitStatus;
}
