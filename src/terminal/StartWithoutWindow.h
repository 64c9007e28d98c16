#pragma once
// The start that opens no window: a start while the user's terminal already
// runs (the scheduled tasks start the program again), or a start without a
// display (cron gives none). It only sends the transactions file.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

struct InstallationSettings;
class Clock;
class StatusRecorder;
class SystemLog;

// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or a Qt
// platform is chosen through QT_QPA_PLATFORM (offscreen, for instance).
bool HasDisplay();

// On a Wayland session that also has an X server (XWayland), the windows go
// through X, where the terminal's fixed places and its caption without a
// close box hold: QT_QPA_PLATFORM becomes "xcb" unless the user chose a
// platform. Without an X server nothing changes (Wayland itself).
void PreferXWayland();

// Writes each value that the installation settings refused (with what is
// used instead) to `errors` and to the system log: every start does, with a
// window or without.
void ReportRefusedSettings(const InstallationSettings& installation, std::ostream& errors, SystemLog& log);

// Loads the settings, reports refused installation values, and, when ExportFTP is on, sends the transactions file
// by FTP (under the transactions-file lock, as the terminal does). Nothing is
// shown: a failure is written to `errors` and to the system log, and so is a
// sending refused while a transactions file exists (no backup copy could be
// made). The sending's outcome goes to `status` when given. The process exit
// status: 0 when nothing failed (no file to send included), 1 otherwise.
int SendWithoutWindow(const std::function<InstallationSettings()>& loadInstallation, const Clock& clock,
                      std::ostream& errors, SystemLog& log, StatusRecorder* status = nullptr);

// The sending of the transactions file by FTP through `send`, with what no
// window shows written to the log under `operation`: an error (rethrown), a
// refusal while the file exists, and, once per start, an active FTPS
// connection made passive (TakePassiveFtpsNotice). The answer of `send`.
bool SendAndLogFailure(const std::function<bool()>& send, const std::string& pathTrsn, SystemLog& log,
                       std::string_view operation);
