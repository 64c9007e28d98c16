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

// The first setting that the punch would put into its line or its online
// message ("Seriale" always; "Database" in the modes that send the message)
// while it holds a line break or another control character: read from a
// hand-edited setup.ini, it would forge a second punch line. "" when none.
std::string ForgingPunchSetting(const GlobalVar& g);

struct PunchDelivery {
    PunchOutcome outcome;
    std::string refusedSetting;  // ForgingPunchSetting when the punch was refused for it
    bool appended = false;
    bool appendFailed = false;  // the mode asked for the file and the append failed
    std::string appendProblem;  // why, naming the file, when it failed
    // The reply's lines when the server answered (for listResponse), at most
    // kMaxShownLines lines and kMaxShownBytes bytes (see CapShownLines); the
    // outcome's description is capped the same way by HtmlToText.
    std::optional<std::vector<std::string>> replyLines;
    // The online exchange, in the modes that make one: whether the server
    // answered the punch, and why not (libcurl's text).
    struct Exchange {
        bool answered = false;
        std::string failure;
    };
    std::optional<Exchange> online;
};

// Delivers the record by g.Modalita (0 Online, 1 Semi Online, 2 Offline):
// probes Master + "/" + the unexpanded template, sends the record, appends
// it to g.PathTrsn, and says which panel shows what. A request that fails
// after a successful probe counts as an unreachable server, so the punch is
// kept in the file where the mode allows and the failure is always shown.
// A punch with a ForgingPunchSetting is refused: nothing is sent or
// appended, and the failed panel shows what the mode shows when neither the
// server nor the file took the punch.
PunchDelivery DeliverPunch(const GlobalVar& g, const std::string& record, HttpClient& http,
                           const std::string& sysfsRoot);
