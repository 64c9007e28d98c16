// The window while network work runs: it paints before the showing's work,
// takes typing during the terminal's own work, drops clicks during a punch,
// runs a punch clicked during a refresh after it, and never loses deferred
// work. Input goes through the window system's queue, as a real click does.
#include "LocalHttpServer.h"
#include "WindowFixture.h"

#include "common/QtText.h"
#include "config/Installation.h"
#include "platform/ErrorDispatcher.h"
#include "platform/NetworkWorker.h"
#include "platform/QtDialogs.h"
#include "serverlink/HttpClient.h"
#include "serverlink/TimeSource.h"
#include "terminal/MainWindow.h"
#include "terminal/PunchOutcomeWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace {

// The company's server. Requests of the held kind wait until Open(). It logs
// "probe" (the refresh's probe of Master), "template" (the punch's probe of
// the unexpanded template) and "punch" (a punch carrying its record).
class CompanyServer {
public:
    enum class Hold { Nothing, Probe, Punch };
    std::atomic<Hold> hold{Hold::Nothing};
    std::string screen = "Buongiorno";
    std::function<void()> onProbe;  // runs on the server's thread

    CompanyServer()
        : server_([this](httplib::Server& s) {
              s.Get("/", [this](const httplib::Request&, httplib::Response& r) {
                  Arrived("probe", Hold::Probe);
                  r.set_content("ok", "text/plain");
              });
              s.Get("/punch.php", [this](const httplib::Request& q, httplib::Response& r) {
                  const bool punch = q.get_param_value("trsn") != "$trsn$";
                  Arrived(punch ? "punch" : "template", Hold::Punch);
                  r.set_content("esito=true\r\nscreen=" + screen, "text/plain");
              });
          }) {}
    ~CompanyServer() { Open(); }  // before the server stops

    std::string Url() const { return server_.Url(""); }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }
    int Waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    QStringList Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    int Count(const QString& kind) { return static_cast<int>(Log().count(kind)); }

private:
    void Arrived(const char* kind, Hold held) {
        if (std::string(kind) == "probe" && onProbe) onProbe();
        std::unique_lock lock(mutex_);
        log_ << kind;
        if (std::string(kind) == "template" || hold != held) return;
        ++waiting_;
        gate_.wait(lock, [this] { return open_; });
        --waiting_;
    }

    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
    int waiting_ = 0;
    QStringList log_;
    LocalHttpServer server_;  // last: stops before the rest goes
};

// Runs `step` from a 1 ms timer, so also inside the local loop of a running
// network step, until it returns true.
void EveryTurn(QObject* context, std::function<bool()> step) {
    auto* timer = new QTimer(context);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
        if (!step()) return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// A left click on the widget, queued by the window system.
void QueueClick(QWidget* target) {
    QWidget* window = target->window();
    const QPointF local = target->mapTo(window, target->rect().center());
    const QPointF global = window->mapToGlobal(local.toPoint());
    QWindowSystemInterface::handleMouseEvent(window->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton,
                                             QEvent::MouseButtonRelease);
}

// Digits typed into the window's focused control, queued by the window system.
void QueueDigits(QWidget* window, const QString& digits) {
    for (QChar digit : digits) {
        const int key = Qt::Key_0 + digit.digitValue();
        QWindowSystemInterface::handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, digit);
        QWindowSystemInterface::handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier, digit);
    }
}

bool BusyCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Counts the paints of a widget; read from any thread.
class PaintCounter final : public QObject {
public:
    std::atomic<int> paints{0};
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class ResponsivenessTest : public QObject, public WindowFixture {
    Q_OBJECT

    CurlHttpClient http;
    std::unique_ptr<CompanyServer> server;
    std::unique_ptr<PunchOutcomeWindow> outcome;
    std::unique_ptr<MainWindow> form;

    std::string Trsn() const { return env->tmp() + "/transactions.txt"; }

    // A Semi Online terminal on the company's server, created, not shown.
    void Create() {
        GlobalVar g;
        LoadGlobalVar(g, installation);
        g.ExportFTP = false;
        g.Modalita = 1;
        g.CheckBadge = false;
        g.OrigineTime = 0;
        g.Master = server->Url();
        g.OnlineMessage = "punch.php?trsn=$trsn$";
        g.PathTrsn = Trsn();
        SaveGlobalVar(g, startup);
        MainWindowServices services{clock, *dialogs, *errors,      network,
                                    http,  startup,  installation, BadgeFileLookup(*dialogs)};
        services.sysfsRoot = env->tmp() + "/no-adapters";
        form = std::make_unique<MainWindow>(services);
        form->SetOutcomeWindow(outcome.get());
    }
    // Shown, with its showing's work done.
    void Show() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!form->FormShowPending() && !network.Busy());
    }
    QLineEdit* Field() { return Find<QLineEdit>(form.get(), "edtCodDip"); }
    QPushButton* Entra() { return Find<QPushButton>(form.get(), "btnEntra"); }
    // Shown, with 4711 in the badge field.
    void ReadyWith4711() {
        Create();
        Show();
        QTest::keyClicks(Field(), "4711");
    }
    // Queues a double click on ENTRATA, then a digit typed into the badge field.
    void QueueDoubleClickAndDigit(const QString& digit) {
        QueueClick(Entra());
        QueueClick(Entra());
        Field()->setFocus();
        QueueDigits(form.get(), digit);
    }
    int TrsnLines() const {
        const std::string bytes = ReadFileBytes(Trsn());
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    // Waits until no network work runs or waits and every queued input event
    // has been delivered (or dropped).
    void Settle() {
        QTRY_VERIFY(!network.Busy() && QWindowSystemInterface::windowSystemEventsQueued() == 0);
        QCoreApplication::processEvents();
        QVERIFY(!network.Busy());
    }

private slots:
    void init() {
        SetUpWindows();
        server = std::make_unique<CompanyServer>();
        outcome = std::make_unique<PunchOutcomeWindow>();
    }
    void cleanup() {
        form.reset();
        outcome.reset();
        server.reset();
        TearDownWindows();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void deferredWorkWaitsForWholeOperations() {
        // A refresh of two steps; during its first step the six-hourly
        // sending is postponed and a person's punch of two steps waits.
        // Right after, the same call chains a second operation of two steps.
        QStringList order;
        bool sendingRanWhileBusy = true;
        auto step = [this, &order](const QString& name) {
            order << name;
            network.Run([] {});
        };
        std::promise<void> queued;
        QTimer::singleShot(0, [&] {
            network.RunAfterCurrent([&] {
                sendingRanWhileBusy = network.Busy();
                try {
                    network.Run([] {});  // the sending's own step
                    order << "sending";
                } catch (const std::logic_error&) {
                    order << "sending dropped";
                }
            });
            queued.set_value();
        });
        {
            NetworkWorker::Operation refresh(network, NetworkWorker::Kind::Terminal);
            network.Run([future = queued.get_future()] { future.wait(); });
            step("refresh 2");
        }
        {
            NetworkWorker::Operation chained(network, NetworkWorker::Kind::Terminal);
            step("chained 1");
            step("chained 2");
        }
        QCOMPARE(order, QStringList({"refresh 2", "chained 1", "chained 2"}));
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order.last(), QString("sending"));
        QVERIFY(!sendingRanWhileBusy);

        // A person's command waiting for the terminal's work runs right after
        // it, before the postponed sending; a second command is dropped.
        QObject owner;
        order.clear();
        std::promise<void> both;
        QTimer::singleShot(0, [&] {
            network.RunAfterCurrent([&] { order << (network.Busy() ? "sending while busy" : "sending"); });
            network.RunCommand(&owner, [&] {
                step("punch 1");
                step("punch 2");
            });
            network.RunCommand(&owner, [&] { order << "second command"; });  // dropped while one waits
            both.set_value();
        });
        {
            NetworkWorker::Operation refresh(network, NetworkWorker::Kind::Terminal);
            network.Run([future = both.get_future()] { future.wait(); });
            QVERIFY(network.CommandWaiting());
            QVERIFY(BusyCursor());
        }
        QTRY_COMPARE(order, QStringList({"punch 1", "punch 2", "sending"}));
        QVERIFY(!network.CommandWaiting());
    }

    void hangingRefreshNeitherBlanksTheWindowNorBlocksTyping() {
        server->hold = CompanyServer::Hold::Probe;
        Create();
        PaintCounter counter;
        form->installEventFilter(&counter);
        std::atomic<int> paintsAtProbe{-1};
        server->onProbe = [&] { paintsAtProbe = counter.paints.load(); };
        auto* field = Field();
        bool typed = false;
        bool appearedWhileWaiting = false;
        EveryTurn(form.get(), [&] {
            if (!typed) {
                if (server->Waiting() == 0) return false;
                field->setFocus();
                QueueDigits(form.get(), "42");
                typed = true;
            }
            if (field->text() != "42") return false;
            appearedWhileWaiting = network.Busy() && server->Waiting() == 1;
            server->Open();
            return true;
        });
        form->show();
        form->activateWindow();
        QTRY_VERIFY(typed && !form->FormShowPending() && !network.Busy());
        QVERIFY2(paintsAtProbe > 0, "the showing talked to the network before the window painted");
        QVERIFY(appearedWhileWaiting);
        QCOMPARE(field->text(), QString("42"));
        QCOMPARE(server->Log(), QStringList{"probe"});
    }

    void doubleClickOnASlowPunchIsOnePunch() {
        ReadyWith4711();
        server->hold = CompanyServer::Hold::Punch;
        bool clickedAgain = false;
        bool busyCursor = false;
        EveryTurn(form.get(), [&] {
            if (!clickedAgain) {
                if (server->Waiting() == 0) return false;
                busyCursor = BusyCursor();
                QueueDoubleClickAndDigit("5");  // the first click's punch runs
                clickedAgain = true;
                return false;
            }
            if (QWindowSystemInterface::windowSystemEventsQueued() > 0) return false;
            server->Open();
            return true;
        });
        QueueClick(Entra());
        QTRY_VERIFY(clickedAgain && outcome->isVisible());
        Settle();
        QVERIFY(busyCursor);
        QCOMPARE(server->Count("punch"), 1);
        QCOMPARE(TrsnLines(), 1);
        QCOMPARE(Field()->text(), QString("4711"));
        QVERIFY(Find<QWidget>(outcome.get(), "gbYes")->isVisibleTo(outcome.get()));
    }

    void clickDuringARefreshPunchesAfterIt() {
        ReadyWith4711();
        server->hold = CompanyServer::Hold::Probe;
        bool clicked = false;
        bool waitedWithBusyCursor = false;
        int punchesDuringRefresh = -1;
        EveryTurn(form.get(), [&] {
            if (!clicked) {
                if (server->Waiting() == 0) return false;
                QueueDoubleClickAndDigit("9");  // the second click comes while the first waits
                clicked = true;
                return false;
            }
            if (QWindowSystemInterface::windowSystemEventsQueued() > 0) return false;
            waitedWithBusyCursor = network.CommandWaiting() && BusyCursor();
            punchesDuringRefresh = server->Count("punch");
            server->Open();
            return true;
        });
        const int probesBefore = server->Count("probe");
        form->refreshTimeTimer();  // the minute's refresh
        QCOMPARE(server->Count("probe"), probesBefore + 1);
        QVERIFY(clicked);
        QVERIFY(waitedWithBusyCursor);
        QCOMPARE(punchesDuringRefresh, 0);
        QTRY_VERIFY(outcome->isVisible());
        Settle();
        QCOMPARE(server->Log().mid(server->Log().size() - 3), QStringList({"probe", "template", "punch"}));
        QCOMPARE(TrsnLines(), 1);
        QVERIFY(ReadFileBytes(Trsn()).find(",1,000,4711,") != std::string::npos);
        QCOMPARE(Field()->text(), QString("4711"));
    }

    void outsideTextIsShownAsCharacters() {
        server->screen = "&lt;b&gt;Mario";
        Create();
        Show();
        QTest::keyClicks(Field(), "1");
        QTest::mouseClick(Entra(), Qt::LeftButton);
        auto* description = Find<QLabel>(outcome.get(), "lblYes2");
        QCOMPARE(description->text(), QString("<b>Mario"));
        for (const char* name : {"lblYes2", "lblYes3", "lblNo2", "lblNo3", "lblWrn2", "lblWrn3"})
            QCOMPARE(Find<QLabel>(outcome.get(), name)->textFormat(), Qt::PlainText);
        for (const char* name : {"lblDateTime", "lblMAC"})
            QCOMPARE(Find<QLabel>(form.get(), name)->textFormat(), Qt::PlainText);
    }

    void messageBoxesBreakLinesAtCarriageReturns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("time warning") << FromCp1252(TimeWarningMessage("bad time"))
                                      << "AVVISO: il server ha restituito un tempo non valido\n\nbad time";
        QTest::newRow("CR LF") << "uno\r\ndue" << "uno\ndue";
        QTest::newRow("markup") << "<b>Mario</b>" << "<b>Mario</b>";
    }
    void messageBoxesBreakLinesAtCarriageReturns() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        for (QMessageBox::Icon icon : {QMessageBox::NoIcon, QMessageBox::Critical}) {
            const auto box = MakeMessageBox(icon, text, nullptr);
            QCOMPARE(box->text(), shown);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->windowTitle(), QString("Quorvel"));
            QCOMPARE(box->buttons().size(), 1);
        }
    }
};

QTEST_MAIN(ResponsivenessTest)
#include "ResponsivenessTest.moc"
