/*
 * Decides from the environment whether a window can be opened, and carries out the start that
 * opens none: it loads the installation settings, reports the refused values, and sends the
 * transactions file by FTP when ExportFTP is on. SendWithoutWindow wraps SendTrsnByFtp in
 * SendAndRecord, which records the outcome in the status file, and then in SendAndLogFailure,
 * which writes it to the system log. Each layer logs where the failure arises and rethrows. The
 * outer catch only prints a printable line to `errors` and answers 1.
 */
#include "terminal/StartWithoutWindow.h"

#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "platform/SystemLog.h"
#include "punchfiles/SendTrsnByFtp.h"
#include "punchfiles/TransactionsFile.h"
#include "serverlink/CurlTls.h"
#include "terminal/StatusRecorder.h"

#include <cstdlib>
#include <exception>
#include <ostream>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset: getenv gives a non-null pointer to '\0'.
    return value && *value;
}

}  // namespace

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

void PreferXWayland() {
    // An empty QT_QPA_PLATFORM counts as unset, so it is overwritten with "xcb" here.
    if (IsSet("WAYLAND_DISPLAY") && IsSet("DISPLAY") && !IsSet("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool SendAndLogFailure(const std::function<bool()>& send, const std::string& pathTrsn, SystemLog& log,
                       std::string_view operation) {
    bool sent = false;
    // Once per start: PassiveMode=0 over TLS went out passive.
    const auto logPassiveNotice = [&] {
        // Called on both the throwing and the returning path, so the notice is logged whichever
        // way the sending ends.
        if (const std::string notice = TakePassiveFtpsNotice(); !notice.empty()) LogFailure(log, operation, notice);
    };
    try {
        sent = send();
    } catch (const std::exception& error) {
        // The notice goes to the log before the error's own line.
        logPassiveNotice();
        LogFailure(log, operation, error.what());
        throw;
    }
    logPassiveNotice();
    // No file is the usual case (nothing punched since the last sending).
    if (!sent && HasUndeliveredTrsn(pathTrsn)) LogFailure(log, operation, "not sent: no backup copy of " + pathTrsn);
    return sent;
}

void ReportRefusedSettings(const InstallationSettings& installation, std::ostream& errors, SystemLog& log) {
    for (const std::string& text : installation.Refused) {
        // A value of the file is in the text: no control character of it reaches the terminal.
        errors << kAppTitle << ": " << PrintableLine(text) << '\n';
        LogFailure(log, "installation settings", text);
    }
}

int SendWithoutWindow(const std::function<InstallationSettings()>& loadInstallation, const Clock& clock,
                      std::ostream& errors, SystemLog& log, StatusRecorder* status) {
    try {
        GlobalVar g;
        InstallationSettings installation;
        // Only the loading is logged here; a sending failure is already logged inside
        // SendAndLogFailure, so the outer catch writes to `errors` alone and nothing reaches the
        // log twice.
        try {
            installation = loadInstallation();
            ReportRefusedSettings(installation, errors, log);
            LoadGlobalVar(g, installation);
        } catch (const std::exception& error) {
            LogFailure(log, "scheduled FTP sending", error.what());
            throw;
        }
        if (g.ExportFTP)
            SendAndLogFailure(
                [&] {
                    return SendAndRecord([&] { return SendTrsnByFtp(g, clock, installation.Tls); }, g.PathTrsn, status);
                },
                g.PathTrsn, log, "scheduled FTP sending");
        // The answer of the sending does not change the exit status: only a thrown error gives 1.
        return 0;
    } catch (const std::exception& error) {
        // The error may carry a server's reply: no control character of it
        // reaches the terminal.
        errors << kAppTitle << ": " << PrintableLine(error.what()) << '\n';
        return 1;
    }
}
