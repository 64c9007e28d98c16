#pragma once
// The password prompt of the main menu's protected areas (settings, badges).
#include <QString>

#include <string>

class Dialogs;

// Asks for the area's password (title, "Digita la password", masked, up to
// 255 characters, starting empty; Cancel answers empty text) and compares the
// whole answer, letter case significant and nothing trimmed, with the
// installation's hash. True when it matches; otherwise "Password errata" is
// shown and the answer is false.
bool AskAreaPassword(Dialogs& dialogs, const QString& title, const std::string& passwordHash);
