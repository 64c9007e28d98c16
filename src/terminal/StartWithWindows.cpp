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
#include "terminal/BadgeLookup.h"
#include "terminal/StartWithoutWindow.h"
#include "terminal/WindowPart.h"
#include "terminal/frmEsitoTimbro.h"
#include "terminal/untAboutpas.h"
#include "terminal/untMain.h"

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
    CurlHttpClient http(installation->Tls);
    NetworkWorker network;
    std::string program = RunningProgramPath();
    if (program.empty()) program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    CrontabScheduler scheduler;  // "crontab" looked up on PATH; ended within a second after the windows are gone
    LinuxStartupIntegration startup(program, XdgAutostart(GetUserConfigDir() + "/autostart", program), scheduler);

    // Each window is created once, in this order, and lives until the end.
    DesktopFileManager files;
    TForm1 Form1({clock, dialogs, errors, network, http, startup, *installation, BadgeFileLookup(dialogs), kSysClassNet,
                  &files});
    FirstRunWizard frmWizard({dialogs, errors, startup, Form1.GlobalVar, &Form1});
    Form1.SetWizard(&frmWizard);
    SettingsWindow frmImpCon({dialogs, errors, network, http, startup, *installation, Form1.GlobalVar,
                          [&Form1] { Form1.LoadGlobalVar(); }, &Form1});
    Form1.SetSettingsWindow(&frmImpCon);
    TForm4 Form4;
    Form1.SetOutcomeWindow(&Form4);
    BadgeListWindow frmBadge({dialogs, errors, Form1.GlobalVar, &Form1, &frmWizard});
    Form1.SetBadgeWindow(&frmBadge);
    frmWizard.SetBadgeWindow(&frmBadge);
    ExportWindow frmExport({dialogs, errors, files, Form1.GlobalVar, &Form1});  // installs the error handler
    Form1.SetExportWindow(&frmExport);
    TfrmAbout frmAbout(*installation, errors, &Form1);
    Form1.SetAboutWindow(&frmAbout);

    EndProgramWithWindow(Form1);
    Form1.show();
    const int status = app.exec();
    // A start right after this one opens its terminal; shutting down (a
    // crontab update still running, say) no longer holds it back.
    start.instance->Release();
    return status;
}
