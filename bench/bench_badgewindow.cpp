// The badge list window with 50 000 badges, offscreen, through its real
// widgets: opening it (reload, first row, painting), an insert and a delete
// clicked as a person would, each with its save, reload and painting, and
// the import of a file of 50 000 lines from the menu (import, reload,
// painting) against its reference, a copy of the same file with fsync, apart
// and in interleaved pairs.
#include "BenchFolder.h"
#include "InProcessCost.h"

#include "badges/BadgeListWindow.h"
#include "config/GlobalVar.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/SystemLog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBadges = 50000;

// Says yes to every question and picks `openFile` in the open dialog.
class SilentDialogs final : public Dialogs {
public:
    QString openFile;
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    QString PromptPassword(const QString&, const QString&) override { return {}; }
    bool AskOkCancel(const QString&, const QString&) override { return true; }
    QString OpenFileName(const FileDialogRequest&) override { return openFile; }
    QString SaveFileName(const FileDialogRequest&) override { return {}; }
};

// A new file of kBadges badges in a fresh folder.
std::string BadgeFile(const char* name) {
    const std::string path = NewBenchFolder() + "/" + name;
    std::string content;
    for (int i = 0; i < kBadges; ++i) content += std::to_string(10000000 + i) + ";COGNOME;NOME\r\r\n";
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
    return path;
}

struct Window {
    SilentDialogs dialogs;
    FileSystemLog log{"/dev/null"};
    ErrorDispatcher errors{dialogs, log};
    GlobalVar g;
    BadgeListWindow form;

    static GlobalVar Settings() {
        GlobalVar g;
        g.PathBadge = BadgeFile("badge.txt");
        return g;
    }

    Window() : g(Settings()), form({dialogs, errors, g, nullptr, nullptr}) {
        form.show();
        QApplication::processEvents();
    }
};

void BM_OpenWindow(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.form.hide();
        w.form.show();
        QApplication::processEvents();
    }
    state.counters["rows"] = w.form.Grid().RowCount();
}

void BM_ClickInsert(benchmark::State& state) {
    Window w;
    int next = 90000000;
    for (auto _ : state) {
        w.form.edtDipCod->setText(QString::number(next++));
        w.form.edtDipLastN->setText(QStringLiteral("rossi"));
        w.form.btnInsertDip->click();
        QApplication::processEvents();
    }
}

void BM_ClickDelete(benchmark::State& state) {
    Window w;
    QAbstractItemModel* model = w.form.strGrid->model();
    for (auto _ : state) {
        w.form.strGrid->setCurrentIndex(model->index(1, 0));  // as a click on the first badge
        w.form.btnDeleteDip->click();
        QApplication::processEvents();
    }
}

void BM_ImportFromMenu(benchmark::State& state) {
    Window w;
    w.dialogs.openFile = QString::fromStdString(BadgeFile("import.txt"));
    for (auto _ : state) {
        w.form.Importadafile1->trigger();
        QApplication::processEvents();
    }
    state.counters["rows"] = w.form.Grid().RowCount();
}

// The reference of the import: the file copied into a new file, written out
// with fsync.
void CopyWithFsync(const std::string& source, const std::string& target) {
    static char buffer[1 << 16];
    const int in = ::open(source.c_str(), O_RDONLY);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
        if (::write(out, buffer, static_cast<std::size_t>(n)) != n) std::abort();
    if (::fsync(out) != 0) std::abort();
    ::close(out);
    ::close(in);
}

void BM_CopyWithFsync(benchmark::State& state) {
    const std::string source = BadgeFile("import.txt");
    for (auto _ : state) CopyWithFsync(source, source + ".copy");
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The import and its reference in pairs, one right after the other, the
// order turning each pair: the time of an fsync here swings from under 1 ms
// to several, and so falls on both alike. Counters: the median of each, in
// ms, the median and the smallest of the pairs' ratios, the median of their
// CPU times' ratios, and the load average at the end.
void BM_ImportAgainstCopy(benchmark::State& state) {
    Window w;
    const std::string source = BadgeFile("import.txt");
    w.dialogs.openFile = QString::fromStdString(source);
    const auto timed = [](auto&& run) { return TimeInProcess(run); };
    const auto import = [&w] {
        w.form.Importadafile1->trigger();
        QApplication::processEvents();
    };
    const auto copy = [&source] { CopyWithFsync(source, source + ".copy"); };
    std::vector<double> imports, copies, ratios, cpuRatios;
    for (auto _ : state) {
        const bool importFirst = imports.size() % 2 == 0;
        const InProcessCost first = importFirst ? timed(import) : timed(copy);
        const InProcessCost second = importFirst ? timed(copy) : timed(import);
        const InProcessCost importCost = importFirst ? first : second, copyCost = importFirst ? second : first;
        state.SetIterationTime((importCost.wallMs + copyCost.wallMs) / 1000);
        imports.push_back(importCost.wallMs);
        copies.push_back(copyCost.wallMs);
        ratios.push_back(importCost.wallMs / copyCost.wallMs);
        cpuRatios.push_back(importCost.cpuMs / copyCost.cpuMs);
    }
    state.counters["import_ms"] = Median(imports);
    state.counters["copy_ms"] = Median(copies);
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.SetLabel("load " + LoadAverage());
}

}  // namespace

BENCHMARK(BM_ImportFromMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWithFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAgainstCopy)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickDelete)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
