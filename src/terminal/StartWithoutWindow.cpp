#include "terminal/StartWithoutWindow.h"

#include <cstdlib>
#include <exception>
#include <ostream>

#include "common/DateTime.h"
#include "common/incDirFile.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "serverlink/SendTrsnByFtp.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

int SendWithoutWindow(const std::function<InstallationSettings()>& loadInstallation, const Clock& clock,
                      std::ostream& errors) {
    try {
        GlobalVar g;
        LoadGlobalVar(g, loadInstallation());
        if (g.ExportFTP) SendTrsnByFtp(g, clock);
        return 0;
    } catch (const std::exception& error) {
        errors << kAppTitle << ": " << error.what() << '\n';
        return 1;
    }
}
