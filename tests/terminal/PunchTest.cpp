// The punch without windows: the record line and every delivery outcome,
// against a real local HTTP server and real files.
#include "terminal/Punch.h"

#include "Hermetic.h"
#include "LocalHttpServer.h"
#include "TestCertificates.h"

#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/ScrambledIni.h"
#include "config/TlsSettings.h"
#include "serverlink/HttpClient.h"
#include "serverlink/ServerReply.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Most tests pass this line straight to DeliverPunch and expect the transaction file to end with
// it plus "\r\n" when the punch is appended; its fields match the first BuildTrsnRecord row below.
const std::string kRecord = "20240115,083000,1,000,4711,00,0,1,T01,00-0C-29-3E-5B-71";
// Set as g.OnlineMessage; the server rigs below treat a request whose trsn parameter is still the
// literal "$trsn$" as the probe, and any other as the punch carrying the record.
const char* kTemplate = "punch.php?trsn=$trsn$&id=$id$";

// How the test server answers: the probe carries the template unexpanded.
enum class Server { Accepting, Refusing, NoEsito, Down, FailsRequest };

// One rig per case; requests counts probes and punches alike and is atomic because the handler
// runs on the server's thread while the test reads it.
struct ServerRig {
    std::atomic<int> requests{0};
    Server mode;
    LocalHttpServer http;
    // Only Master() uses this, and only in Down mode, so a Down case never reaches the running
    // handler.
    RawPort down{false};

    explicit ServerRig(Server m)
        : mode(m), http([this](httplib::Server& s) {
              s.Get("/punch.php", [this](const httplib::Request& req, httplib::Response& res) {
                  ++requests;
                  const bool probe = req.get_param_value("trsn") == "$trsn$";
                  // Only the punch gets the 500: the probe falls through the branches below with
                  // no content, so in FailsRequest the failure comes after a successful probe.
                  if (mode == Server::FailsRequest && !probe) {
                      res.status = 500;
                      return;
                  }
                  // The "|" and the markup in these bodies are what the outcomes table expects to
                  // come back as "Buongiorno\r\nMario" and "Badge sconosciuto".
                  if (mode == Server::Accepting) res.set_content("esito=true\r\nscreen=Buongiorno|Mario", "text/plain");
                  if (mode == Server::Refusing) res.set_content("esito=false\nscreen=Badge <b>sconosciuto</b>", "text/plain");
                  if (mode == Server::NoEsito) res.set_content("screen=Chi sei?", "text/plain");
              });
          }) {}

    std::string Master() const { return mode == Server::Down ? down.Url("") : http.Url(""); }
};

// ReadOnly is made with chmod 0444 on an existing file; MissingFolder points into a subfolder that
// is never created, and DeliverPunch must not create it either.
enum class File { Writable, ReadOnly, MissingFolder };

// info distinguishes std::nullopt, expected in Online mode and in an unknown mode, from an empty
// string, expected in Semi Online and Offline.
struct Case {
    const char* name;
    int mode;
    Server server;
    File file;
    OutcomePanel panel;
    std::string description;
    std::optional<std::string> info;
    bool appended;
};

}  // namespace

TEST(BuildTrsnRecord, FieldsAndEdges) {
    GlobalVar g;
    // Worked from the rows below: direction 1 with 120 moves 23:59:00 on 31 Dec 2024 to 00:01:00
    // on 1 Jan 2025.
    g.ScartoEntrata = 120;
    // Direction 0 with -90 moves 00:00:30 on 1 Mar 2024 back to 23:59:00 on 29 Feb, across a leap
    // day.
    g.ScartoUscita = -90;
    const TDateTime lateEvening = EncodeDateTime({2024, 12, 31, 23, 59, 0, 0});
    const TDateTime justAfterMidnight = EncodeDateTime({2024, 3, 1, 0, 0, 30, 0});
    struct Row { TDateTime moment; int direction; std::string badge, seriale, mac, expected; };
    // The last row shows seconds truncated (59.999 gives 083059), leading zeros kept in the badge,
    // and an empty seriale left as an empty field; "A,B" goes in unescaped.
    const Row rows[] = {
        {EncodeDateTime({2024, 1, 15, 8, 30, 0, 0}), 1, "4711", "T01", "00-0C-29-3E-5B-71",
         "20240115,083000,1,000,4711,00,0,1,T01,00-0C-29-3E-5B-71"},
        {PunchMoment(lateEvening, 1, g), 1, "1", "T", "mac not found", "20250101,000100,1,000,1,00,0,1,T,mac not found"},
        {PunchMoment(justAfterMidnight, 0, g), 0, "", "A,B", "M", "20240229,235900,0,000,,00,0,1,A,B,M"},
        {EncodeDateTime({2024, 1, 15, 8, 30, 59, 999}), 0, "00123", "", "X", "20240115,083059,0,000,00123,00,0,1,,X"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(BuildTrsnRecord(r.moment, r.direction, r.badge, r.seriale, r.mac), r.expected);
    }
}

// In Semi Online an accepted punch is still appended to the file; a server that cannot be reached
// gives the Wrn panel only if the file takes the record, and No otherwise.
TEST(DeliverPunch, OutcomesByModeServerAndFile) {
    const std::string crlf = "\r\n";
    const Case cases[] = {
        {"online accepted", 0, Server::Accepting, File::Writable, OutcomePanel::Yes, "Buongiorno\r\nMario", std::nullopt, false},
        {"online refused", 0, Server::Refusing, File::Writable, OutcomePanel::No, "Badge sconosciuto", std::nullopt, false},
        {"online no esito", 0, Server::NoEsito, File::Writable, OutcomePanel::No, "Chi sei?", std::nullopt, false},
        {"online down", 0, Server::Down, File::Writable, OutcomePanel::No, "ERRORE: impossibile connettersi al server", std::nullopt, false},
        {"online request fails", 0, Server::FailsRequest, File::Writable, OutcomePanel::No, "ERRORE: impossibile connettersi al server", std::nullopt, false},
        {"semi accepted", 1, Server::Accepting, File::Writable, OutcomePanel::Yes, "Buongiorno\r\nMario", "", true},
        {"semi refused", 1, Server::Refusing, File::Writable, OutcomePanel::No, "Badge sconosciuto", "", true},
        {"semi accepted, file read-only", 1, Server::Accepting, File::ReadOnly, OutcomePanel::Yes, "Buongiorno\r\nMario", "", false},
        {"semi down", 1, Server::Down, File::Writable, OutcomePanel::Wrn, "TIMBRATURA SALVATA SU FILE", "Impossibile raggiungere il server", true},
        {"semi down, read-only", 1, Server::Down, File::ReadOnly, OutcomePanel::No, "IMPOSSIBILE SALVARE SU FILE", "Impossibile raggiungere il server e impossibile salvare su file", false},
        {"semi down, no folder", 1, Server::Down, File::MissingFolder, OutcomePanel::No, "IMPOSSIBILE SALVARE SU FILE", "Impossibile raggiungere il server e impossibile salvare su file", false},
        {"semi request fails", 1, Server::FailsRequest, File::Writable, OutcomePanel::Wrn, "TIMBRATURA SALVATA SU FILE", "Impossibile raggiungere il server", true},
        {"semi request fails, read-only", 1, Server::FailsRequest, File::ReadOnly, OutcomePanel::No, "IMPOSSIBILE SALVARE SU FILE", "Impossibile raggiungere il server e impossibile salvare su file", false},
        {"offline", 2, Server::Accepting, File::Writable, OutcomePanel::Yes, "", "", true},
        {"offline read-only", 2, Server::Accepting, File::ReadOnly, OutcomePanel::No, "IMPOSSIBILE SALVARE SU FILE", "", false},
        {"offline no folder", 2, Server::Accepting, File::MissingFolder, OutcomePanel::No, "IMPOSSIBILE SALVARE SU FILE", "", false},
        {"other mode", 5, Server::Accepting, File::Writable, OutcomePanel::None, "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRig rig(c.server);
        // The case's index, from its address in the array, gives each case its own folder, so one
        // case's file or permissions never leak into the next.
        const std::string dir = GetTempDirectory() + "case" + std::to_string(&c - cases);
        fs::create_directory(dir);
        GlobalVar g;
        g.Modalita = c.mode;
        g.Master = rig.Master();
        g.OnlineMessage = kTemplate;
        g.Seriale = "T01";
        g.PathTrsn = c.file == File::MissingFolder ? dir + "/missing/transactions.txt" : dir + "/transactions.txt";
        const std::string before = "20240114,170000,0,000,4711,00,0,1,T01,00-0C-29-3E-5B-71\r\n";
        if (c.file != File::MissingFolder) WriteFileBytes(g.PathTrsn, before);
        // The file is made read-only only after the earlier line is written, so the expected
        // contents below still start with it.
        if (c.file == File::ReadOnly) chmod(g.PathTrsn.c_str(), 0444);

        CurlHttpClient http;
        // Every case shares GetTempDirectory() + "no-sysfs" as the fourth argument; nothing in
        // this test creates that path.
        const PunchDelivery d = DeliverPunch(g, kRecord, http, GetTempDirectory() + "no-sysfs");

        EXPECT_EQ(d.outcome.panel, c.panel);
        EXPECT_EQ(d.outcome.description, c.description);
        EXPECT_EQ(d.outcome.info, c.info);
        EXPECT_EQ(d.appended, c.appended);
        if (c.file == File::MissingFolder) {
            EXPECT_FALSE(fs::exists(dir + "/missing"));
        } else {
            // An append adds exactly the record and "\r\n" after the earlier line; every other
            // case must leave the file byte for byte as it was.
            EXPECT_EQ(ReadFileBytes(g.PathTrsn), c.appended ? before + kRecord + crlf : before);
        }
        // Offline and unknown modes must not touch the server at all, not even for the probe.
        if (c.mode == 2 || c.mode == 5) {
            EXPECT_EQ(rig.requests, 0);
        }
        // The online exchange the status file records, in the modes that make one.
        const bool asked = c.mode == 0 || c.mode == 1;
        // An online exchange is recorded only in modes 0 and 1; mode 5 leaves it empty like mode
        // 2.
        ASSERT_EQ(d.online.has_value(), asked);
        if (asked) {
            const bool answered = c.server != Server::Down && c.server != Server::FailsRequest;
            EXPECT_EQ(d.online->answered, answered);
            // Down and FailsRequest both count as not answered and carry a failure text that
            // starts with this prefix; answered exchanges must not.
            EXPECT_EQ(d.online->failure.rfind("HTTP request failed: ", 0) == 0, !answered) << d.online->failure;
        }
    }
}

// A setup.ini written by hand or by another program, past the checks of the
// settings window and quorvel-config: a line break in Seriale would add a
// forged punch (badge 66666) to the file and to the online message. The
// punch is refused instead, whatever the mode, and nothing goes anywhere.
TEST(DeliverPunch, RefusesSettingsThatWouldForgeAPunchLine) {
    // A Seriale with "\r\n" followed by a whole record line; written into the record unchanged, it
    // would add a second punch for badge 66666.
    const std::string forged = "T01,00-0C-29-3E-5B-71\r\n20240115,083000,1,000,66666,00,0,1,T01";
    struct Row {
        int mode;
        const char* seriale;
        std::string database;
        const char* refused;
        std::string description;
        std::optional<std::string> info;
    };
    // The refusal looks like the mode's usual failure: in Online like a server that cannot be
    // reached, in Semi Online and Offline like a file that cannot be written.
    const Row rows[] = {
        {0, forged.c_str(), "", "Seriale", "ERRORE: impossibile connettersi al server", std::nullopt},
        {1, forged.c_str(), "", "Seriale", "IMPOSSIBILE SALVARE SU FILE",
         "Impossibile raggiungere il server e impossibile salvare su file"},
        {2, forged.c_str(), "", "Seriale", "IMPOSSIBILE SALVARE SU FILE", ""},
        {2, "T\x1b[2J01", "", "Seriale", "IMPOSSIBILE SALVARE SU FILE", ""},
        {1, "T01", "db\tx", "Database", "IMPOSSIBILE SALVARE SU FILE",
         "Impossibile raggiungere il server e impossibile salvare su file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.mode) + " " + r.refused);
        const std::string ini = SetupIniIn(GetUserDataDir());
        {
            SettingsFile file(ini);
            file.WriteString("Generale", "Seriale", r.seriale);
            file.WriteInteger("Generale", "Modalita", r.mode);
            file.WriteString("HTTP", "Database", r.database);
            file.UpdateFile();
        }
        GlobalVar g;
        LoadGlobalVar(g, InstallationSettings{});
        // The loader keeps the control characters, so the refusal checked below comes from
        // DeliverPunch itself.
        ASSERT_EQ(g.Seriale, r.seriale);
        ServerRig rig(Server::Accepting);
        g.Master = rig.Master();
        g.OnlineMessage = kTemplate;
        g.PathTrsn = GetTempDirectory() + "transactions.txt";
        CurlHttpClient http;
        const PunchDelivery d =
            DeliverPunch(g, BuildTrsnRecord(TDateTime{}, 1, "4711", g.Seriale, "mac"), http, "/nonexistent");
        EXPECT_EQ(d.refusedSetting, r.refused);
        EXPECT_EQ(d.outcome, (PunchOutcome{OutcomePanel::No, r.description, r.info}));
        EXPECT_FALSE(d.appended);
        EXPECT_FALSE(fs::exists(g.PathTrsn));
        // Zero requests: a refused punch sends not even the template probe.
        EXPECT_EQ(rig.requests, 0);
    }
    // Offline, the message and its Database play no part.
    GlobalVar g;
    g.Modalita = 2;
    g.Seriale = "T01";
    // A Database with a line break is refused above in Semi Online but does not stop an Offline
    // punch.
    g.Database = "db\r\nx";
    g.PathTrsn = GetTempDirectory() + "transactions.txt";
    CurlHttpClient http;
    EXPECT_TRUE(DeliverPunch(g, kRecord, http, "/nonexistent").appended);
}

// Each reply is checked for its verdict and for its lines, which are kept whatever the verdict.
TEST(DeliverPunch, ReplyLinesAndVerdictRules) {
    struct Row { std::string body; bool accepted; };
    const Row rows[] = {
        {"esito=False\nscreen=x", true},  // only exactly "false" refuses
        {"esito=\nscreen=x", false},
        {"esito=false\nesito=false\nscreen=x", true},  // repeated values are joined first
        {"esito = true\nscreen=x", false},
    };
    for (const auto& r : rows) {
        LocalHttpServer server([&](httplib::Server& s) {
            s.Get("/punch.php", [&](const httplib::Request&, httplib::Response& res) { res.set_content(r.body, "text/plain"); });
        });
        GlobalVar g;
        g.Modalita = 0;
        g.Master = server.Url("");
        g.OnlineMessage = kTemplate;
        CurlHttpClient http;
        const PunchDelivery d = DeliverPunch(g, kRecord, http, GetTempDirectory());
        EXPECT_EQ(d.outcome.panel, r.accepted ? OutcomePanel::Yes : OutcomePanel::No) << r.body;
        ASSERT_TRUE(d.replyLines.has_value());
        EXPECT_EQ(d.replyLines->back(), "screen=x");
    }
}

// Replies within the 1 MiB limit that once ended the program (nested tags
// overflowing the stack) or flooded the window (a million lines): the punch
// is kept, the verdict and message are read, and what is shown is capped.
TEST(DeliverPunch, HostileRepliesAreReadAndCapped) {
    // Appends whole copies of unit while they fit, so the result never exceeds bytes and never
    // contains a partial unit.
    auto repeat = [](const std::string& unit, std::size_t bytes) {
        std::string s;
        while (s.size() + unit.size() <= bytes) s += unit;
        return s;
    };
    // 64 bytes are left for the "esito=true\r\nscreen=..." text each row adds around the repeated
    // part; the assert below checks every body still fits kMaxHttpBody.
    const std::size_t room = kMaxHttpBody - 64;
    struct Row {
        const char* name;
        std::string body;
        std::string message;
    };
    const Row rows[] = {
        {"262144 nested q", "esito=true\r\nscreen=Buongiorno" + repeat("<q>", 3 * 262144) + "fondo", "Buongiorno"},
        {"nested div", "esito=true\r\nscreen=Buongiorno" + repeat("<div>", room), "Buongiorno"},
        {"a million line breaks", "esito=true\r\nscreen=ok\r\n" + repeat("\n", room), "ok"},
        {"the values after a million lines", repeat("\n", room) + "esito=true\r\nscreen=fine", "fine"},
        {"a million bars", "esito=true\r\nscreen=" + repeat("|", room), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_LE(r.body.size(), kMaxHttpBody);
        LocalHttpServer server([&](httplib::Server& s) {
            s.Get("/punch.php", [&](const httplib::Request&, httplib::Response& res) { res.set_content(r.body, "text/plain"); });
        });
        GlobalVar g;
        g.Modalita = 1;
        g.Master = server.Url("");
        g.OnlineMessage = kTemplate;
        g.PathTrsn = GetTempDirectory() + "transactions.txt";
        fs::remove(g.PathTrsn);
        CurlHttpClient http;
        const PunchDelivery d = DeliverPunch(g, kRecord, http, GetTempDirectory());
        // Semi Online with a reachable server: the punch is appended whatever the reply holds.
        EXPECT_TRUE(d.appended);
        EXPECT_EQ(ReadFileBytes(g.PathTrsn), kRecord + "\r\n");
        EXPECT_EQ(d.outcome.panel, OutcomePanel::Yes);
        const std::string& text = d.outcome.description;
        if (r.message.empty()) {
            // Each bar becomes a line break: kMaxShownLines empty lines joined by kMaxShownLines -
            // 1 "\r\n" pairs, 2 * (kMaxShownLines - 1) bytes in all.
            EXPECT_EQ(text, repeat("\r\n", 2 * (kMaxShownLines - 1)));  // one line per bar, capped
        } else {
            EXPECT_EQ(text, r.message);
        }
        ASSERT_TRUE(d.replyLines.has_value());
        EXPECT_LE(d.replyLines->size(), kMaxShownLines);
        std::size_t shown = 0;
        for (const std::string& line : *d.replyLines) shown += line.size();
        EXPECT_LE(shown, kMaxShownBytes);
        // The first kept line is the body up to its first CR or LF, cut to kMaxShownBytes; for the
        // row that starts with line breaks it is empty.
        EXPECT_EQ(d.replyLines->front(), r.body.substr(0, r.body.find_first_of("\r\n")).substr(0, kMaxShownBytes));
    }
}

// The child reports the panel it got, then waits to be killed with SIGKILL, so no clean exit runs;
// the record must already be in the file once a Yes outcome exists.
TEST(DeliverPunch, AnOfflinePunchShownAsAcceptedSurvivesAKill) {
    const std::string path = GetTempDirectory() + "transactions.txt";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GlobalVar g;
        g.Modalita = 2;
        g.PathTrsn = path;
        CurlHttpClient http;
        const PunchDelivery d = DeliverPunch(g, kRecord, http, "/nonexistent");
        // What the employee would now see; then the process is killed.
        const char shown = d.outcome.panel == OutcomePanel::Yes ? 'Y' : 'N';
        // _exit leaves the forked child without running the test framework's exit handling in it.
        if (write(ready[1], &shown, 1) != 1) _exit(2);
        while (true) pause();
    }
    close(ready[1]);
    char shown = 0;
    ASSERT_EQ(read(ready[0], &shown, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    EXPECT_EQ(shown, 'Y');
    // WIFSIGNALED confirms the child died by the signal and not by returning or exiting.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFileBytes(path), kRecord + "\r\n");
}

// An https:// Master whose certificate does not verify is an unreachable
// server: the punch goes to the file in Semi Online, fails in Online.
TEST(DeliverPunch, AnHttpsMasterThatDoesNotVerifyIsUnreachable) {
    const TestCertificates certs(GetTempDirectory() + "certs");
    struct Row {
        std::string cert;
        int mode;
        OutcomePanel panel;
        std::string description;
        bool appended;
    };
    const Row rows[] = {
        {certs.Server(), 1, OutcomePanel::Yes, "Buongiorno", true},
        {certs.Stranger(), 1, OutcomePanel::Wrn, "TIMBRATURA SALVATA SU FILE", true},
        {certs.WrongName(), 1, OutcomePanel::Wrn, "TIMBRATURA SALVATA SU FILE", true},
        {certs.Server(), 0, OutcomePanel::Yes, "Buongiorno", false},
        {certs.Stranger(), 0, OutcomePanel::No, "ERRORE: impossibile connettersi al server", false},
    };
    // One client for every row; it is built with certs.Authority(), the name the rows compare
    // against the certificates each server presents.
    CurlHttpClient http(TlsSettings{FtpTls::Off, certs.Authority(), ""});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cert + ", mode " + std::to_string(r.mode));
        int requests = 0;
        // Each row starts its own server with the row's certificate.
        LocalHttpServer server(
            [&](httplib::Server& s) {
                s.Get("/punch.php", [&](const httplib::Request&, httplib::Response& res) {
                    ++requests;
                    res.set_content("esito=true\r\nscreen=Buongiorno", "text/plain");
                });
            },
            r.cert);
        GlobalVar g;
        g.Modalita = r.mode;
        g.Master = server.Url("");
        g.OnlineMessage = kTemplate;
        // A file per row, so a row that must not append cannot see an earlier row's file.
        g.PathTrsn = GetTempDirectory() + "transactions-" + std::to_string(&r - rows) + ".txt";
        const PunchDelivery d = DeliverPunch(g, kRecord, http, GetTempDirectory() + "no-sysfs");
        EXPECT_EQ(d.outcome.panel, r.panel);
        EXPECT_EQ(d.outcome.description, r.description);
        EXPECT_EQ(d.appended, r.appended);
        EXPECT_EQ(fs::exists(g.PathTrsn), r.appended);
        // Two requests, the probe and the punch, only when accepted; with the Stranger or
        // WrongName certificates the handler is never reached, so the count stays 0.
        EXPECT_EQ(requests, r.panel == OutcomePanel::Yes ? 2 : 0);  // the probe and the punch
    }
}
