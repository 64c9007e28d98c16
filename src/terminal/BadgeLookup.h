#pragma once
// The lookup the badge field uses while CheckBadge is on: true when the badge
// file at badgePath lists code (Windows-1252 bytes, as typed).
#include <functional>
#include <string>

using BadgeLookup = std::function<bool(const std::string& badgePath, const std::string& code)>;

// INTERIM: knows no badge, so while CheckBadge is on the punch buttons stay
// disabled. The program passes this until the badge file lookup exists.
inline bool InterimNoBadgeLookup(const std::string&, const std::string&) { return false; }
