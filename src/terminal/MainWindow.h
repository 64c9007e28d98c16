#pragma once
// The main window: clock, badge field, the two punch buttons or the warning
// that replaces them, the INFO panel of status lights and the main menu. It
// holds the settings record for the whole run.
#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "serverlink/OnlineMessage.h"
#include "terminal/BadgeLookup.h"
#include "terminal/BadgeReaderKeys.h"
#include "terminal/StatusRecorder.h"

#include <QMainWindow>

#include <functional>
#include <string_view>
#include <utility>

class Dialogs;
class ErrorDispatcher;
class FileManager;
class HttpClient;
class NetworkWorker;
class StartupIntegration;
class StatusIndicator;
class PunchOutcomeWindow;
struct InstallationSettings;

class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

// What the main window works with; every reference must outlive the window.
struct MainWindowServices {
    const Clock& clock;
    Dialogs& dialogs;
    ErrorDispatcher& errors;
    NetworkWorker& network;
    HttpClient& http;
    StartupIntegration& startup;
    const InstallationSettings& installation;
    BadgeLookup badgeExists;
    std::string sysfsRoot = kSysClassNet;  // where the network adapters are listed
    FileManager* files = nullptr;          // opens the viewing copy of Apri; none: nothing opens
    // Where the outcomes of the sendings, online exchanges and time-server
    // readings and the wrong area passwords go; none: nowhere (the wrong
    // passwords are then counted for this run only).
    StatusRecorder* status = nullptr;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate (load and re-save the settings).
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);

    // The window shown by FormShow while PrimoAvvio is true.
    void SetWizard(QWidget* wizard) { wizard_ = wizard; }
    // The window each punch shows its outcome in.
    void SetOutcomeWindow(PunchOutcomeWindow* outcome) { outcome_ = outcome; }
    // The windows of the protected areas, shown for the right password.
    void SetSettingsWindow(QWidget* settings) { settings_ = settings; }
    void SetBadgeWindow(QWidget* badges) { badges_ = badges; }
    // Esporta > File shows the export window beside this one; About... shows
    // the About window in this one's place.
    void SetExportWindow(QWidget* exportWindow) { export_ = exportWindow; }
    void SetAboutWindow(QWidget* about) { about_ = about; }
    // Work another window's creation leaves until this window has painted
    // (the badge list's reading): it runs once, right before FormShow.
    void SetAfterFirstPaint(std::function<void()> work) { afterFirstPaint_ = std::move(work); }

    // Settings, through the config functions; a successful load also switches
    // timerExportFTP to follow ExportFTP.
    void LoadGlobalVar();
    void SaveGlobalVar();

    // The refresh cycle and its steps.
    void UpdateInfo();
    void UpdateTime();
    void UpdateImgServer();
    void UpdateImgFile();
    void UpdateMacAddress();
    void UpdateStato();

    // The date and time of the configured source; paints imgNetTime.
    TDateTime GetNetDateTime();

    // The punch: direction 1 in, 0 out, for the badge field's text, or for
    // `badge` as it read when the button was clicked.
    void doTimbro(int direction);
    void doTimbro(int direction, const QString& badge);

    // Runs a command a person gave (a button, a menu item) by the network
    // worker's rules: now when nothing runs, after the terminal's own work
    // with a busy cursor, dropped while a person's operation runs. Errors go
    // to the dispatcher.
    void RunCommand(std::function<void()> command);

    // refreshTime's handler: a refresh, skipped while network work runs.
    void refreshTimeTimer();

    // The showing's work (FormShow) waits for the window's first paint.
    bool FormShowPending() const { return formShowPending_; }

    // Sends the transactions file by FTP on the network worker; true when sent.
    bool SendTrsnByFtp();

    ::GlobalVar GlobalVar;
    bool TimeOk = false;
    bool ServerOk = false;
    bool FileOk = false;

    QLabel* lblDateTime;
    QLabel* Label1;  // "BADGE", above the badge field
    QLineEdit* edtCodDip;
    QLabel* lbl_report;
    QPushButton* btnEntra;
    QPushButton* btnEsce;
    QGroupBox* gbInfo;
    QLabel* Label2;  // status captions: "Server",
    QLabel* Label3;  // "Mac",
    QLabel* Label4;  // "Net Time",
    QLabel* Label5;  // "File Trsn"
    StatusIndicator* imgConnect;
    StatusIndicator* imgFile;
    StatusIndicator* imgNetTime;
    QLabel* lblMAC;
    QListWidget* listResponse;
    QTimer* refreshTime;
    QTimer* timerExportFTP;

    // MainMenu1; the commands are connected by their owners.
    QAction* Visualizza1;  // Timbrature > "Apri": the punches not yet sent, opened for reading
    QMenu* Esporta1;       // Timbrature > "Esporta"
    QAction* EsportaFile;
    QAction* EsportaFTP;
    QAction* Badge1;         // Opzioni > "Badge": the badge list
    QAction* Impostazioni1;  // Opzioni > "Impostazioni": the settings
    QAction* Info2;          // Aiuto > "Info"
    QAction* Log1;           // has no command
    QAction* About1;         // Aiuto > "About..."

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Keys typed into this window or the outcome window: a reader's digits
    // reach the badge field wherever the keyboard is, and Enter punches
    // nothing (RouteTerminalKey).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();

    void FormCreate();
    void FormShow();
    void edtCodDipChange();
    // The terminal's own FTP sending when ExportFTP is on; a failure goes to
    // the system log under `operation` and escapes.
    void SendOnItsOwn(std::string_view operation);
    void timerExportFTPTimer();
    void EsportaFTPClick();
    void Visualizza1Click();
    void EsportaFileClick();
    void Info2Click();
    void About1Click();
    void Impostazioni1Click();
    void Badge1Click();
    void OpenProtectedArea(ProtectedAreaName name, const QString& title, const std::string& passwordHash,
                           QWidget* area);
    std::int64_t UnixTime() const;
    void btnEntraClick();
    void btnEsceClick();
    void Punch(int direction);
    void ShowOutcome();
    // The keyboard in the badge field, its code selected.
    void ReadyForNextBadge();
    static TerminalKey KindOf(const QKeyEvent& key);
    void TypeIntoBadgeField(const QKeyEvent& key);

    MainWindowServices services_;
    QWidget* wizard_ = nullptr;
    PunchOutcomeWindow* outcome_ = nullptr;
    QWidget* settings_ = nullptr;
    QWidget* badges_ = nullptr;
    bool formShowPending_ = false;
    bool formShowPosted_ = false;
    bool typingIntoBadgeField_ = false;
    QWidget* export_ = nullptr;
    QWidget* about_ = nullptr;
    // Wrong passwords in a row per area, kept in the status file across starts.
    AreaAttempts settingsAttempts_, badgeAttempts_;
    std::function<void()> afterFirstPaint_;
};
