// The main window records what its network work came to in the status file:
// the time-server reading of a refresh and of a punch, the punch's online
// exchange and the sending, each with the failure's reason.
#include "WindowFixture.h"

#include "common/FileHelpers.h"
#include "serverlink/HttpClient.h"
#include "terminal/MainWindow.h"
#include "terminal/PunchOutcomeWindow.h"
#include "terminal/StatusRecorder.h"

#include <QtTest>

namespace {

// No server answers: the probe says so in its own words, a request throws.
class DownHttp final : public HttpClient {
public:
    std::string HttpGetText(const std::string&) override { throw HttpError("HTTP request failed: Connection refused"); }
    bool IsUrlReachable(const std::string&) override { return false; }
};

}  // namespace

class StatusRecordingTest : public QObject, WindowFixture {
    Q_OBJECT

    DownHttp http;

private slots:
    void init() { SetUpWindows(); }
    void cleanup() { TearDownWindows(); }

    void theWindowsNetworkWorkIsRecorded() {
        const std::string path = StatusFilePath(GetUserDataDir());
        StatusRecorder status(path, systemLog);
        MainWindowServices services{clock, *dialogs, *errors, network, http, startup, installation,
                                    [](const std::string&, const std::string&) { return true; }};
        services.status = &status;
        MainWindow w(services);
        PunchOutcomeWindow outcome;
        w.SetOutcomeWindow(&outcome);
        w.GlobalVar.OrigineTime = 1;
        w.GlobalVar.OrigineTimeServer = "http://time.example";
        w.GlobalVar.Modalita = 0;
        w.GlobalVar.ExportFTP = true;
        w.GlobalVar.Host = "127.0.0.1";
        w.GlobalVar.Port = 9;  // nothing listens there
        w.GlobalVar.Timeout = 5;

        w.UpdateInfo();
        w.doTimbro(1, "4711");
        QVERIFY_THROWS_EXCEPTION(FtpError, w.SendTrsnByFtp());
        QVERIFY(status.Flush());

        const auto s = ReadTerminalStatus(path);
        QVERIFY(s);
        QVERIFY(s->timeServerReading.time != 0);
        QVERIFY(!s->timeServerReading.ok);
        QCOMPARE(QString::fromStdString(s->timeServerReading.reason), QString("HTTP request failed: Connection refused"));
        QVERIFY(s->onlineExchange.time != 0);
        QVERIFY(!s->onlineExchange.ok);
        QVERIFY2(s->onlineExchange.reason.rfind("HTTP request failed: ", 0) == 0, s->onlineExchange.reason.c_str());
        QCOMPARE(s->lastSendingSuccess, std::int64_t{0});
        QVERIFY(s->lastSendingFailure != 0);
        QVERIFY(!s->lastSendingFailureReason.empty());
        QCOMPARE(int(s->lastSendingFailureKind), int(FtpFailure::Other));
    }
};

QTEST_MAIN(StatusRecordingTest)
#include "StatusRecordingTest.moc"
