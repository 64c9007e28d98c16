#pragma once
// The start that opens no window: a start while the user's terminal already
// runs (the scheduled tasks start the program again), or a start without a
// display (cron gives none). It only sends the transactions file.
#include <functional>
#include <iosfwd>

struct InstallationSettings;
class Clock;

// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or a Qt
// platform is chosen through QT_QPA_PLATFORM (offscreen, for instance).
bool HasDisplay();

// Loads the settings and, when ExportFTP is on, sends the transactions file
// by FTP (under the transactions-file lock, as the terminal does). Nothing is
// shown: a failure is written to `errors`. The process exit status: 0 when
// nothing failed (no file to send included), 1 otherwise.
int SendWithoutWindow(const std::function<InstallationSettings()>& loadInstallation, const Clock& clock,
                      std::ostream& errors);
