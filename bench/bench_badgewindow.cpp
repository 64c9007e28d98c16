// The badge list window with 50 000 badges, offscreen, through its real
// widgets: opening it (reload, first row, painting), and an insert and a
// delete clicked as a person would, each with its save, reload and painting.
#include "badges/frmBadge.h"
#include "config/GlobalVar.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/SystemLog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBadges = 50000;

class SilentDialogs final : public Dialogs {
public:
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    QString PromptPassword(const QString&, const QString&) override { return {}; }
    bool AskOkCancel(const QString&, const QString&) override { return false; }
    QString OpenFileName(const FileDialogRequest&) override { return {}; }
    QString SaveFileName(const FileDialogRequest&) override { return {}; }
};

struct Window {
    SilentDialogs dialogs;
    FileSystemLog log{"/dev/null"};
    ErrorDispatcher errors{dialogs, log};
    GlobalVar g;
    TfrmBadge form;

    static GlobalVar Settings() {
        char dir[] = "/tmp/quorvel-bench-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        GlobalVar g;
        g.PathBadge = std::string(dir) + "/badge.txt";
        std::string content;
        for (int i = 0; i < kBadges; ++i) content += std::to_string(10000000 + i) + ";COGNOME;NOME\r\r\n";
        FILE* out = std::fopen(g.PathBadge.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), out);
        std::fclose(out);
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

}  // namespace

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
