#pragma once
// One punch, without windows: the record line and its delivery by mode.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "terminal/PunchOutcome.h"

struct GlobalVar;
class HttpClient;

// The ten fields: yyyymmdd,hhnnss,direction,000,badge,00,0,1,Seriale,MAC.
// Nothing is escaped: a comma in Seriale gives more fields.
std::string BuildTrsnRecord(TDateTime moment, int direction, std::string_view badge, std::string_view seriale,
                            std::string_view mac);

// The moment of the punch: the time source's moment plus the direction's
// offset (ScartoEntrata for direction 1, ScartoUscita otherwise).
TDateTime PunchMoment(TDateTime now, int direction, const GlobalVar& g);

struct PunchDelivery {
    PunchOutcome outcome;
    bool appended = false;
    bool appendFailed = false;  // the mode asked for the file and the append failed
    // The reply's lines when the server answered (for listResponse), at most
    // kMaxShownLines lines and kMaxShownBytes bytes (see CapShownLines); the
    // outcome's description is capped the same way by HtmlToText.
    std::optional<std::vector<std::string>> replyLines;
};

// Delivers the record by g.Modalita (0 Online, 1 Semi Online, 2 Offline):
// probes Master + "/" + the unexpanded template, sends the record, appends
// it to g.PathTrsn, and says which panel shows what. A request that fails
// after a successful probe counts as an unreachable server, so the punch is
// kept in the file where the mode allows and the failure is always shown.
PunchDelivery DeliverPunch(const GlobalVar& g, const std::string& record, HttpClient& http,
                           const std::string& sysfsRoot);
