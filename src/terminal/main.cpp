#include "common/DateTime.h"
#include "common/incDirFile.h"
#include "config/Installation.h"
#include "config/SetCon.h"
#include "platform/ErrorDispatcher.h"
#include "platform/NetworkWorker.h"
#include "platform/NoStartupIntegration.h"
#include "platform/QtDialogs.h"
#include "serverlink/untHTTP.h"
#include "terminal/BadgeLookup.h"
#include "terminal/frmEsitoTimbro.h"
#include "terminal/untMain.h"

#include <QApplication>

#include <exception>
#include <optional>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The title names the per-user data folder too. No display name: Qt would
    // append it to every window caption that does not already end with it.
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));

    QtDialogs dialogs;
    ErrorDispatcher errors(dialogs);

    std::optional<InstallationSettings> installation;
    try {
        installation = LoadInstallationSettings();
    } catch (const std::exception& error) {
        errors.Dispatch(error);
        return 1;
    }

    SystemClock clock;
    CurlHttpClient http;
    NetworkWorker network;
    NoStartupIntegration startup;  // INTERIM, see its header

    // Each window is created once, in this order, and lives until the end.
    TForm1 Form1({clock, dialogs, errors, network, http, startup, *installation, BadgeFileLookup(dialogs)});
    // TfrmWizard (then Form1.SetWizard) comes here when it is built.
    TfrmImpCon frmImpCon({dialogs, errors, network, http, startup, *installation, Form1.GlobalVar,
                          [&Form1] { Form1.LoadGlobalVar(); }, &Form1});
    Form1.SetSettingsWindow(&frmImpCon);
    TForm4 Form4;
    Form1.SetOutcomeWindow(&Form4);
    // Then, in this order, as they are built: TfrmBadge, TfrmExport (installs
    // the application-wide error handler with errors.InstallHandler), TfrmAbout.

    Form1.show();
    return app.exec();
}
