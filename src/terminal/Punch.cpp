/*
 * Builds the comma-separated punch line and delivers it according to the mode. Online asks the
 * server only, Semi Online asks the server and also appends to the transactions file, and Offline
 * appends only. DeliverPunch first refuses a record whose settings hold control characters.
 * AskServer then probes the URL and sends the message, and the reply's "esito" and "screen" values
 * choose the panel and its description. Everything the caller needs to display and log is gathered
 * in one PunchDelivery.
 */
#include "terminal/Punch.h"

#include "common/TextHelpers.h"
#include "config/GlobalVar.h"
#include "punchfiles/TransactionsFile.h"
#include "serverlink/HttpClient.h"
#include "serverlink/OnlineMessage.h"
#include "serverlink/ServerReply.h"

namespace {

const char* const kServerUnreachable = "ERRORE: impossibile connettersi al server";
const char* const kSavedOnFile = "TIMBRATURA SALVATA SU FILE";
const char* const kCannotSave = "IMPOSSIBILE SALVARE SU FILE";
const char* const kNoServer = "Impossibile raggiungere il server";
const char* const kNoServerNoFile = "Impossibile raggiungere il server e impossibile salvare su file";

struct ServerReply {
    std::vector<std::string> lines;
    bool accepted = false;
    std::string message;
};

// Probe, then the request; nullopt when either fails, with the reason in
// the delivery's exchange.
std::optional<ServerReply> AskServer(const GlobalVar& g, const std::string& record, HttpClient& http,
                                     const std::string& sysfsRoot, PunchDelivery& d) {
    // The exchange is created before the probe, so a failed probe still leaves an Exchange with
    // answered false and the probe's failure text.
    d.online.emplace();
    if (!http.ProbeUrl(g.Master + "/" + g.OnlineMessage, d.online->failure)) return std::nullopt;
    ServerReply reply;
    try {
        reply.lines = ReplyLines(SendOnlineMessage(record, g, http, sysfsRoot));
    } catch (const HttpError& error) {
        d.online->failure = error.what();
        return std::nullopt;
    }
    d.online->answered = true;
    // Any value other than empty or "false" counts as accepted. So "true" or "1" accept the punch,
    // while a reply without "esito" refuses it.
    const std::string verdict = HtmlToText(GetReplyValue(reply.lines, "esito"));
    reply.accepted = !verdict.empty() && verdict != "false";
    reply.message = HtmlToText(GetReplyValue(reply.lines, "screen"));
    return reply;
}

}  // namespace

std::string BuildTrsnRecord(TDateTime moment, int direction, std::string_view badge, std::string_view seriale,
                            std::string_view mac) {
    const DateTimeParts p = DecodeDateTime(moment);
    // Month, day, hour, minute and second are padded to two digits, but the year is not. For
    // example, 8:05:09 becomes "080509".
    std::string line = std::to_string(p.year) + ZeroPad(p.month, 2) + ZeroPad(p.day, 2) + ",";
    line += ZeroPad(p.hour, 2) + ZeroPad(p.minute, 2) + ZeroPad(p.second, 2) + ",";
    line += std::to_string(direction) + ",000,";
    line.append(badge);
    line += ",00,0,1,";
    line.append(seriale);
    line += ",";
    line.append(mac);
    return line;
}

TDateTime PunchMoment(TDateTime now, int direction, const GlobalVar& g) {
    // Direction 1 takes ScartoEntrata, and every other value, 0 included, takes ScartoUscita.
    return IncSecond(now, direction == 1 ? g.ScartoEntrata : g.ScartoUscita);
}

std::string ForgingPunchSetting(const GlobalVar& g) {
    if (HasControlChar(g.Seriale)) return "Seriale";
    // Database is checked only in modes 0 and 1, because only those modes send the online message.
    if ((g.Modalita == 0 || g.Modalita == 1) && HasControlChar(g.Database)) return "Database";
    return {};
}

PunchDelivery DeliverPunch(const GlobalVar& g, const std::string& record, HttpClient& http,
                           const std::string& sysfsRoot) {
    PunchDelivery d;
    d.refusedSetting = ForgingPunchSetting(g);
    // A refused punch leaves online unset, appends nothing, and shows the outcome that mode shows
    // when neither server nor file took the punch. A Modalita outside 0 to 2 keeps the default
    // None panel.
    if (!d.refusedSetting.empty()) {
        // nullopt info leaves the info line's previous text, while an empty string clears it.
        // Online keeps the line; the other modes clear or set it.
        if (g.Modalita == 0) d.outcome = {OutcomePanel::No, kServerUnreachable, std::nullopt};
        if (g.Modalita == 1) d.outcome = {OutcomePanel::No, kCannotSave, std::string(kNoServerNoFile)};
        if (g.Modalita == 2) d.outcome = {OutcomePanel::No, kCannotSave, std::string()};
        return d;
    }
    switch (g.Modalita) {
        case 0: {  // Online: the server only; the info line keeps its text
            auto reply = AskServer(g, record, http, sysfsRoot, d);
            if (!reply) {
                d.outcome = {OutcomePanel::No, kServerUnreachable, std::nullopt};
                break;
            }
            d.outcome = {reply->accepted ? OutcomePanel::Yes : OutcomePanel::No, reply->message, std::nullopt};
            d.replyLines = CapShownLines(std::move(reply->lines));
            break;
        }
        case 1: {  // Semi Online: the server when it answers, the file always
            auto reply = AskServer(g, record, http, sysfsRoot, d);
            // The append runs after the server exchange and whatever its result, so Semi Online
            // always tries to keep a file copy.
            d.appended = AppendTrsn(g.PathTrsn, record, &d.appendProblem);
            d.appendFailed = !d.appended;
            if (reply) {
                d.outcome = {reply->accepted ? OutcomePanel::Yes : OutcomePanel::No, reply->message, std::string()};
                d.replyLines = CapShownLines(std::move(reply->lines));
            } else if (d.appended) {
                // Warning panel: the server was unreachable, but the file holds the punch.
                d.outcome = {OutcomePanel::Wrn, kSavedOnFile, std::string(kNoServer)};
            } else {
                d.outcome = {OutcomePanel::No, kCannotSave, std::string(kNoServerNoFile)};
            }
            break;
        }
        case 2:  // Offline: the file only
            d.appended = AppendTrsn(g.PathTrsn, record, &d.appendProblem);
            d.appendFailed = !d.appended;
            // Offline success shows the Yes panel with an empty description.
            d.outcome = d.appended ? PunchOutcome{OutcomePanel::Yes, "", std::string()}
                                   : PunchOutcome{OutcomePanel::No, kCannotSave, std::string()};
            break;
        default:  // nothing is delivered and no panel shows
            break;
    }
    return d;
}
