#pragma once
// The lookup the badge field uses while CheckBadge is on: true when the badge
// file at badgePath lists code (Windows-1252 bytes, as typed).
#include <functional>
#include <string>

class Dialogs;

using BadgeLookup = std::function<bool(const std::string& badgePath, const std::string& code)>;

// The badge file lookup; an unusable badge file shows
// "ERRORE: impossibile aprire il file" and answers false.
BadgeLookup BadgeFileLookup(Dialogs& dialogs);
