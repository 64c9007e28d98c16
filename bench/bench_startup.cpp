// Program start to first paint: the main window with its real services
// (settings loaded and saved, HTTP on libcurl, the refresh after the paint)
// against a bare Qt Widgets main window of the same size, in the same run.
// Each round starts this program anew as a child that shows one window and
// says when it first painted. The main window is measured with a healthy
// local HTTP server (the child then lets the showing's work end) and with one
// that accepts connections and never answers (the child is ended once the
// showing's network work has begun after the paint: a showing that talked to
// the network before its paint would paint only after the 10 s time-outs).
//
// Runs under the platform Qt picks (QT_QPA_PLATFORM, e.g. xcb under Xvfb, or
// offscreen), in its own HOME and XDG folders under /tmp.
#include <benchmark/benchmark.h>

#include "LocalHttpServer.h"

#include "common/DateTime.h"
#include "common/incDirFile.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "platform/ErrorDispatcher.h"
#include "platform/SystemLog.h"
#include "platform/NetworkWorker.h"
#include "platform/Dialogs.h"
#include "platform/StartupIntegration.h"
#include "serverlink/untHTTP.h"
#include "terminal/BadgeLookup.h"
#include "terminal/untMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Moment = std::chrono::steady_clock::time_point;

// Writes "painted" to the standard output once the watched window has first
// painted: at the end of the outermost event delivery that painted it, so the
// paint has been flushed.
class FirstPaintApp final : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* watched = nullptr;
    bool told = false;

    bool notify(QObject* receiver, QEvent* event) override {
        ++depth_;
        if (receiver == watched && event->type() == QEvent::Paint) painted_ = true;
        const bool result = QApplication::notify(receiver, event);
        if (--depth_ == 0 && painted_ && !told) {
            std::puts("painted");
            std::fflush(stdout);
            told = true;
        }
        return result;
    }

private:
    int depth_ = 0;
    bool painted_ = false;
};

// Boxes would wait for a person: their texts go to the error output instead.
class PrintedDialogs final : public Dialogs {
public:
    void ShowMessage(const QString& text) override { Print(text); }
    void ShowError(const QString& text) override { Print(text); }
    QString PromptPassword(const QString&, const QString&) override { return {}; }
    bool AskOkCancel(const QString&, const QString&) override { return false; }
    QString OpenFileName(const FileDialogRequest&) override { return {}; }
    QString SaveFileName(const FileDialogRequest&) override { return {}; }

private:
    static void Print(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

class NoStartup final : public StartupIntegration {
public:
    void SetAutoRun(bool) override {}
    void SetSendTasks(bool) override {}
    bool HasAutoRunEntry() override { return false; }
};

// Turns the event loop until `done`, checked on every turn (also inside the
// local loops of network steps).
void RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start();
    loop.exec();
}

// The child: a program that shows one window, writes "painted" to its
// standard output at the first paint, lets the showing's work end and exits.
int Child(int argc, char** argv) {
    FirstPaintApp app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    const std::string kind = argv[2];
    if (kind == "bare") {
        QMainWindow window;
        window.resize(std::atoi(argv[3]), std::atoi(argv[4]));
        app.watched = &window;
        window.show();
        RunUntil([&] { return app.told; });
        return 0;
    }
    InstallationSettings installation;
    installation.HttpHost = "127.0.0.1:9";
    PrintedDialogs dialogs;
    FileSystemLog log("/dev/null");
    ErrorDispatcher errors(dialogs, log);
    SystemClock clock;
    CurlHttpClient http;
    NetworkWorker network;
    NoStartup startup;
    const Moment start = std::chrono::steady_clock::now();
    TForm1 form({clock, dialogs, errors, network, http, startup, installation, BadgeFileLookup(dialogs)});
    // How much of the figure is the creation (FormCreate: settings loaded and saved).
    std::printf("created %.3f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::fflush(stdout);
    if (kind == "size") {
        std::printf("size %d %d\n", form.sizeHint().width(), form.sizeHint().height());
        return 0;
    }
    app.watched = &form;
    form.show();
    bool working = false;
    RunUntil([&] {
        if (!working && network.Busy()) {  // the showing's network work has begun
            std::puts("working");
            std::fflush(stdout);
            working = true;
        }
        return app.told && !form.FormShowPending() && !network.Busy();
    });
    return 0;
}

// Starts this program as a child (no shell) and returns the milliseconds
// from the start to its "painted" line; the child is then waited for, or,
// with `endWhenWorking`, ended once it says its network work has begun.
double TimeChild(const std::vector<std::string>& args, std::string* output, bool endWhenWorking = false) {
    std::vector<std::string> all = {"/proc/self/exe", "--child"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const Moment start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    std::optional<Moment> painted;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (!painted && text.find("painted") != std::string::npos) painted = std::chrono::steady_clock::now();
        if (endWhenWorking && painted && text.find("working") != std::string::npos) {
            kill(pid, SIGTERM);
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = text;
    if (!painted && args.front() != "size") std::abort();
    return painted ? std::chrono::duration<double, std::milli>(*painted - start).count() : 0;
}

std::map<std::string, std::vector<double>> samples;  // milliseconds per case

// Notes the creation time a child reported, under `name`.
void NoteCreation(const std::string& name, const std::string& output) {
    const std::size_t at = output.find("created ");
    if (at != std::string::npos) samples[name].push_back(std::atof(output.c_str() + at + 8));
}
std::string formWidth = "300", formHeight = "200";

void Measure(benchmark::State& state, const std::string& name, const std::function<double()>& round) {
    for (auto _ : state) {
        const double ms = round();
        samples[name].push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

// Settings of a Semi Online terminal whose Master and time server are `url`.
void Configure(const std::string& url) {
    InstallationSettings installation;
    installation.HttpHost = "127.0.0.1:9";
    GlobalVar g;
    LoadGlobalVar(g, installation);
    NoStartup startup;
    g.ExportFTP = false;  // the start-up FTP sending is not part of this figure
    g.PrimoAvvio = false;
    g.Modalita = 1;
    g.OrigineTime = 1;
    g.OrigineTimeServer = url + "/time";
    g.Master = url;
    g.PathTrsn = std::string(std::getenv("TMPDIR")) + "transactions.txt";
    SaveGlobalVar(g, startup);
}

void BM_FirstPaint_BareMainWindow(benchmark::State& state) {
    std::string output;
    Measure(state, "bare QMainWindow", [&] { return TimeChild({"bare", formWidth, formHeight}, &output); });
}

void BM_FirstPaint_MainWindow_HealthyServer(benchmark::State& state) {
    LocalHttpServer server([](httplib::Server& s) {
        s.Get("/", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        s.Get("/time", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("05/03/2024 08.07.09", "text/plain");
        });
    });
    Configure(server.Url(""));
    Measure(state, "TForm1, healthy server", [] {
        std::string output;
        const double ms = TimeChild({"form"}, &output);
        NoteCreation("  of which FormCreate", output);
        return ms;
    });
}

void BM_FirstPaint_MainWindow_HangingServer(benchmark::State& state) {
    // Accepts, never answers: each showing's refresh waits for its time-outs.
    Measure(state, "TForm1, hanging server", [] {
        RawPort hanging(true);
        Configure(hanging.Url(""));
        std::string output;
        return TimeChild({"form"}, &output, true);
    });
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A private HOME, XDG folders and TMPDIR, so the real ones are never touched.
void UsePrivateFolders() {
    char name[] = "/tmp/quorvel-bench-startup-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    const std::string root = name;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    setenv("TMPDIR", (root + "/").c_str(), 1);
}

}  // namespace

BENCHMARK(BM_FirstPaint_BareMainWindow)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint_MainWindow_HealthyServer)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint_MainWindow_HangingServer)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--child") return Child(argc, argv);
    UsePrivateFolders();
    // The bare window gets the main window's size, so both paint as much.
    Configure("http://127.0.0.1:9");
    std::string size;
    TimeChild({"size"}, &size);
    int width = 0, height = 0;
    const std::size_t at = size.find("size ");
    if (at != std::string::npos && std::sscanf(size.c_str() + at, "size %d %d", &width, &height) == 2) {
        formWidth = std::to_string(width);
        formHeight = std::to_string(height);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double bare = Median(samples["bare QMainWindow"]);
    std::printf("\nprogram start to first paint, median of each case (%s x %s pixels):\n", formWidth.c_str(),
                formHeight.c_str());
    for (const auto& [name, values] : samples)
        std::printf("  %-24s %8.2f ms  %5.2f x bare  (%zu rounds)\n", name.c_str(), Median(values),
                    Median(values) / bare, values.size());
    return 0;
}
