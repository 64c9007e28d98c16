// Program start to first paint, seen from the X server: the built `quorvel`
// against a bare Qt Widgets main window of the same size (`bare_window`),
// each started afresh as a child of this program, which watches the display
// from outside as a separate X client. The time runs from just before the
// child is started to the first X DAMAGE report of drawing into a top-level
// window of that child; the child is then ended. So the figure holds the
// loading of the program and its libraries, which a clock inside the program
// would miss.
//
// Cases, each in its own HOME and XDG folders under /tmp (a stand-in
// `crontab` first on PATH), a Semi Online terminal:
//   healthy server  Master and the time server answer on 127.0.0.1;
//   hanging server  a port that accepts connections and never answers;
//   50 000 badges   the healthy server and a badge list of 50 000 lines.
// For scale, a bare window showing one line of text is measured as a case
// too: unlike the empty bare window, it loads the fonts. The fair reference
// is `plain_terminal_window`: the main window's controls, texts, fonts and
// menus built the plainest way, without files or network; each case's time
// is also given as a ratio to it in the same round (smallest and median),
// and so is the CPU time the child used up to its paint (all its threads),
// which a machine shared with other work disturbs less.
// A round starts the bare window and then each case, in an order that turns
// with the round, so a change of the machine's load falls on all alike.
// Printed: the median of each, the median of each case's ratio to the bare
// window of the same round, and the resident memory (VmRSS) one second after
// the paint, in the first rounds.
//
// Needs a display with the DAMAGE extension, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup [ROUNDS [OTHER]]
// OTHER, another build of quorvel (say, of the main branch), is measured in
// the same rounds, case by case, for a before-and-after figure.
#include "BenchFolder.h"
#include "LocalHttpServer.h"

#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "platform/StartupIntegration.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

// The fair reference: a plain window that looks like the terminal's.
const std::string kSameLooking = "same-looking plain window";

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
    std::exit(1);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Paint {
    Clock::time_point at;
    int width = 0;
    int height = 0;
};

// An X client that reports the first drawing into a top-level window created
// after Arm(): it asks the server for a DAMAGE report on every window created
// on the root, as soon as it learns of its creation (before the window can be
// mapped and drawn).
class DamageObserver {
public:
    DamageObserver() : conn_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(conn_)) Fail("no X display (run under xvfb-run)");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
        if (!damage || !damage->present) Fail("the X server has no DAMAGE extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn_);
    }
    ~DamageObserver() { xcb_disconnect(conn_); }
    DamageObserver(const DamageObserver&) = delete;
    DamageObserver& operator=(const DamageObserver&) = delete;

    // Forgets the windows seen so far: only windows created from now on count.
    void Arm() {
        Drain();
        watched_.clear();
    }

    // The first drawing into a watched window of at least 64 x 64 pixels, or
    // nothing once `limit` has passed.
    std::optional<Paint> WaitForPaint(Clock::time_point limit) {
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
                const auto paint = Handle(event, Clock::now());
                free(event);
                if (paint) return paint;
            }
            if (xcb_connection_has_error(conn_)) Fail("the X connection broke");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            poll(&fd, 1, static_cast<int>(left));
        }
    }

private:
    std::optional<Paint> Handle(xcb_generic_event_t* event, Clock::time_point now) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent != root_) return std::nullopt;
            xcb_damage_create(conn_, xcb_generate_id(conn_), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(conn_);
            watched_.insert(created->window);
        } else if (type == damageEvent_) {
            const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (!watched_.count(damage->drawable)) return std::nullopt;
            if (damage->geometry.width < 64 || damage->geometry.height < 64) return std::nullopt;
            return Paint{now, damage->geometry.width, damage->geometry.height};
        }
        return std::nullopt;
    }

    // Takes in what the server has sent so far, so that reports about windows
    // of an ended child are not taken for the next child's.
    void Drain() {
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) free(event);
    }

    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    std::set<xcb_window_t> watched_;
};

// The resident memory of a process in MB, from /proc.
double ResidentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

struct Round {
    double ms = 0;
    int width = 0;
    int height = 0;
    double rssMb = 0;  // 0 when not measured
    double cpuMs = 0;  // the child's CPU time up to the paint, all its threads
};

// The CPU time a process has used so far, its ended threads included, in
// ms; 0 when it cannot be read.
double CpuMs(pid_t pid) {
    clockid_t clock{};
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Starts `argv` (no shell), waits for its first paint (at most 20 s), then,
// with `measureMemory`, one more second before reading its resident memory;
// ends it and waits for it.
Round TimeStart(DamageObserver& observer, std::vector<std::string> argv, bool measureMemory) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    observer.Arm();
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) Fail("cannot start " + argv[0]);
    const std::optional<Paint> paint = observer.WaitForPaint(start + std::chrono::seconds(20));
    if (!paint) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        Fail(argv[0] + " did not paint within 20 s");
    }
    Round round{Ms(paint->at - start), paint->width, paint->height, 0, CpuMs(pid)};
    if (measureMemory) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        round.rssMb = ResidentMb(pid);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return round;
}

class NoStartup final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) Fail("cannot write " + path);
}

// A private HOME, XDG folders and TMPDIR below `root`, made the current
// environment (the children inherit it); a stand-in crontab first on PATH.
void UseFolders(const std::string& root) {
    for (const char* sub : {"", "/data", "/config", "/tmp", "/bin"}) mkdir((root + sub).c_str(), 0700);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    setenv("TMPDIR", (root + "/tmp/").c_str(), 1);
    const std::string crontab = root + "/bin/crontab";
    WriteFile(crontab, "#!/bin/sh\n[ \"$1\" = -l ] && exit 0\ncat >/dev/null\n");
    chmod(crontab.c_str(), 0700);
    static const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (root + "/bin:" + path).c_str(), 1);
}

// Settings of a Semi Online terminal whose Master and time server are `url`
// (no start-up FTP sending, no wizard), with `badges` lines in its badge file.
void Configure(const std::string& url, int badges) {
    InstallationSettings installation;
    GlobalVar g;
    LoadGlobalVar(g, installation);
    g.ExportFTP = false;
    g.PrimoAvvio = false;
    g.Modalita = 1;
    g.OrigineTime = 1;
    g.OrigineTimeServer = url + "/time";
    g.Master = url;
    g.PathTrsn = std::string(std::getenv("TMPDIR")) + "transactions.txt";
    g.PathBadge = std::string(std::getenv("TMPDIR")) + "badge.txt";
    NoStartup startup;
    SaveGlobalVar(g, startup);
    std::string content;
    for (int i = 0; i < badges; ++i) content += std::to_string(10000000 + i) + ";COGNOME;NOME\r\r\n";
    WriteFile(g.PathBadge, content);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int memoryRounds = std::min(rounds, 5);
    setenv("QUORVEL_INSTALLATION_FILE", QUORVEL_SOURCE_DATA_DIR "/installation.ini", 1);
    unsetenv("QT_QPA_PLATFORM");  // the children draw on the X display
    const std::string root = NewBenchFolder("quorvel-bench-startup");

    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        s.Get("/time", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("05/03/2024 08.07.09", "text/plain");
        });
    });
    struct Case {
        std::string name;
        std::vector<std::string> argv;
        std::string folder;
        bool hanging;
        int badges;
    };
    std::vector<Case> cases;
    std::vector<std::pair<std::string, std::string>> programs = {{"quorvel", QUORVEL_PROGRAM}};
    if (argc > 2) programs.emplace_back("other", argv[2]);
    for (const auto& [label, program] : programs) {
        cases.push_back({label + ", healthy server", {program}, root + "/healthy", false, 0});
        cases.push_back({label + ", hanging server", {program}, root + "/hanging", true, 0});
        cases.push_back({label + ", 50 000 badges", {program}, root + "/badges", false, 50000});
    }
    for (const Case& c : cases) {
        if (c.argv.front() != QUORVEL_PROGRAM) continue;  // the same folders serve both
        UseFolders(c.folder);
        Configure(server.Url(""), c.badges);
    }

    DamageObserver observer;
    // The bare window gets the size the terminal's window paints at.
    UseFolders(cases[0].folder);
    const Round probe = TimeStart(observer, {QUORVEL_PROGRAM}, false);
    const std::string width = std::to_string(probe.width), height = std::to_string(probe.height);
    cases.push_back({"bare QMainWindow + label", {QUORVEL_BARE_WINDOW, width, height, "label"}, root, false, 0});
    cases.push_back({kSameLooking, {QUORVEL_PLAIN_TERMINAL_WINDOW}, root, false, 0});

    const std::string before = LoadAverage();
    std::map<std::string, std::vector<double>> ms, ratio, sameRatio, sameCpuRatio, rss;
    for (int r = 0; r < rounds; ++r) {
        std::map<std::string, double> thisRound, thisRoundCpu;
        const bool memory = r < memoryRounds;
        const Round bare = TimeStart(observer, {QUORVEL_BARE_WINDOW, width, height}, memory);
        ms["bare QMainWindow"].push_back(bare.ms);
        if (memory) rss["bare QMainWindow"].push_back(bare.rssMb);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[(k + static_cast<std::size_t>(r)) % cases.size()];
            UseFolders(c.folder);
            std::unique_ptr<RawPort> hanging;
            if (c.hanging) {  // a fresh port each round: its queue of connections never fills
                hanging = std::make_unique<RawPort>(true);
                Configure(hanging->Url(""), c.badges);
            }
            const Round round = TimeStart(observer, c.argv, memory);
            ms[c.name].push_back(round.ms);
            ratio[c.name].push_back(round.ms / bare.ms);
            thisRound[c.name] = round.ms;
            thisRoundCpu[c.name] = round.cpuMs;
            if (memory) rss[c.name].push_back(round.rssMb);
        }
        for (const auto& [name, value] : thisRound) {
            if (name == kSameLooking) continue;
            sameRatio[name].push_back(value / thisRound[kSameLooking]);
            sameCpuRatio[name].push_back(thisRoundCpu[name] / thisRoundCpu[kSameLooking]);
        }
    }

    std::printf("program start to first paint seen by the X server, %d rounds, windows of %s x %s pixels\n", rounds,
                width.c_str(), height.c_str());
    std::printf("load average before: %s, after: %s\n", before.c_str(), LoadAverage().c_str());
    std::printf("  %-34s %10s %14s %24s %20s %8s\n", "", "median ms", "median ratio", "ratio to same-looking",
                "CPU ratio to it", "RSS MB");
    std::printf("  %-34s %10s %14s %24s %20s %8s\n", "", "", "", "min / median", "min / median", "");
    for (const auto& [label, values] : ms) {
        const bool isCase = ratio.count(label) != 0;
        const auto minAndMedian = [](const std::vector<double>& r) {
            if (r.empty()) return std::string();
            char text[64];
            std::snprintf(text, sizeof text, "%.3f / %.3f", *std::min_element(r.begin(), r.end()), Median(r));
            return std::string(text);
        };
        std::printf("  %-34s %10.1f %14s %24s %20s %8.1f\n", label.c_str(), Median(values),
                    isCase ? (std::to_string(Median(ratio[label])).substr(0, 4) + " x bare").c_str() : "",
                    minAndMedian(sameRatio[label]).c_str(), minAndMedian(sameCpuRatio[label]).c_str(),
                    Median(rss[label]));
    }
    return 0;
}
