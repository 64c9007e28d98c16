#include "terminal/MainWindow.h"

#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "common/PrivateTempFolder.h"
#include "common/QtText.h"
#include "config/Installation.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/FileManager.h"
#include "platform/NetworkWorker.h"
#include "platform/StatusIndicator.h"
#include "platform/SystemLog.h"
#include "platform/WindowHelpers.h"
#include "punchfiles/SendTrsnByFtp.h"
#include "punchfiles/TransactionsFile.h"
#include "serverlink/HttpClient.h"
#include "serverlink/TimeSource.h"
#include "terminal/AreaPasswordWait.h"
#include "terminal/OperationalState.h"
#include "terminal/ProtectedArea.h"
#include "terminal/Punch.h"
#include "terminal/PunchOutcomeWindow.h"
#include "terminal/StartWithoutWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromLatin1(kAppTitle));
    if (services_.status) {
        settingsAttempts_ = services_.status->AtStart().settingsArea;
        badgeAttempts_ = services_.status->AtStart().badgeArea;
    }
    BuildControls();
    BuildMenu();
    // Sees every key typed into this window and the outcome window first.
    QCoreApplication::instance()->installEventFilter(this);
    Guarded(services_.errors, [this] { FormCreate(); });
}

void MainWindow::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    // The window is always exactly as big as what it shows, so it grows and
    // shrinks with the INFO panel.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(15, 15, 15, 15);

    lblDateTime = Named(new QLabel(QStringLiteral("data / ora"), central), "lblDateTime");
    lblDateTime->setAlignment(Qt::AlignCenter);
    lblDateTime->setFont(Tahoma(27, false));
    lblDateTime->setTextFormat(Qt::PlainText);  // the time server's text

    Label1 = Named(new QLabel(QStringLiteral("BADGE"), central), "Label1");
    Label1->setFont(Tahoma(27, true));

    edtCodDip = Named(new QLineEdit(central), "edtCodDip");
    edtCodDip->setFont(Tahoma(27, false));
    edtCodDip->setMaxLength(11);
    // Only the digits 0-9 get in, whether typed or pasted; Backspace and the
    // editing keys work as usual. Enter does nothing (eventFilter).
    edtCodDip->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCodDip));

    lbl_report = Named(new QLabel(QStringLiteral("TIMBRATRICE NON OPERATIVA\n\nCONTATTARE IL RESPONSABILE"), central),
                       "lbl_report");
    lbl_report->setAlignment(Qt::AlignCenter);
    lbl_report->setFont(Tahoma(16, true));
    lbl_report->setTextFormat(Qt::PlainText);
    lbl_report->hide();

    btnEntra = Named(new QPushButton(QStringLiteral("ENTRATA"), central), "btnEntra");
    btnEsce = Named(new QPushButton(QStringLiteral("USCITA"), central), "btnEsce");
    for (QPushButton* button : {btnEntra, btnEsce}) {
        button->setFont(Tahoma(24, true));
        button->setEnabled(false);
        // A click leaves the keyboard in the badge field for the next code;
        // Tab still reaches the buttons.
        button->setFocusPolicy(Qt::TabFocus);
    }

    gbInfo = Named(new QGroupBox(QStringLiteral("INFO"), central), "gbInfo");
    auto* info = new QGridLayout(gbInfo);
    Label2 = Named(new QLabel(QStringLiteral("Server"), gbInfo), "Label2");
    imgConnect = Named(new StatusIndicator(gbInfo), "imgConnect");
    Label5 = Named(new QLabel(QStringLiteral("File Trsn"), gbInfo), "Label5");
    imgFile = Named(new StatusIndicator(gbInfo), "imgFile");
    Label4 = Named(new QLabel(QStringLiteral("Net Time"), gbInfo), "Label4");
    imgNetTime = Named(new StatusIndicator(gbInfo), "imgNetTime");
    Label3 = Named(new QLabel(QStringLiteral("Mac"), gbInfo), "Label3");
    lblMAC = Named(new QLabel(QStringLiteral("mac address"), gbInfo), "lblMAC");
    lblMAC->setTextFormat(Qt::PlainText);
    info->addWidget(Label2, 0, 0);
    info->addWidget(imgConnect, 0, 1);
    info->addWidget(Label5, 1, 0);
    info->addWidget(imgFile, 1, 1);
    info->addWidget(Label4, 2, 0);
    info->addWidget(imgNetTime, 2, 1);
    info->addWidget(Label3, 3, 0);
    info->addWidget(lblMAC, 3, 1);
    gbInfo->hide();

    listResponse = Named(new QListWidget(central), "listResponse");
    listResponse->setUniformItemSizes(true);
    listResponse->hide();

    grid->addWidget(lblDateTime, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(edtCodDip, 1, 1);
    grid->addWidget(lbl_report, 1, 0, 1, 2);  // over the BADGE row
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEntra);
    buttons->addWidget(btnEsce);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addWidget(gbInfo, 3, 0, 1, 2);

    ErrorDispatcher& errors = services_.errors;
    connect(edtCodDip, &QLineEdit::textChanged, this, GuardedSlot(errors, [this] { edtCodDipChange(); }));
    connect(btnEntra, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnEntraClick(); }));
    connect(btnEsce, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnEsceClick(); }));

    refreshTime = Named(new QTimer(this), "refreshTime");
    refreshTime->setInterval(60000);
    connect(refreshTime, &QTimer::timeout, this, GuardedSlot(errors, [this] { refreshTimeTimer(); }));
    refreshTime->start();

    // Started and stopped by LoadGlobalVar to follow ExportFTP.
    timerExportFTP = Named(new QTimer(this), "timerExportFTP");
    timerExportFTP->setInterval(21600000);
    connect(timerExportFTP, &QTimer::timeout, this, GuardedSlot(errors, [this] { timerExportFTPTimer(); }));
}

void MainWindow::BuildMenu() {
    QMenuBar* bar = Named(menuBar(), "MainMenu1");
    // Each item's handler runs guarded; a command goes by the network
    // worker's rules (RunCommand).
    const auto onClick = [this](QAction* item, void (MainWindow::*handler)()) {
        connect(item, &QAction::triggered, this,
                GuardedSlot(services_.errors, [this, handler] { (this->*handler)(); }));
    };
    const auto onCommand = [this](QAction* item, void (MainWindow::*handler)()) {
        connect(item, &QAction::triggered, this, GuardedSlot(services_.errors, [this, handler] {
                    RunCommand([this, handler] { (this->*handler)(); });
                }));
    };

    QMenu* timbrature = Named(bar->addMenu(QStringLiteral("Timbrature")), "Timbrature");
    Visualizza1 = Named(timbrature->addAction(QStringLiteral("Apri")), "Visualizza1");
    onClick(Visualizza1, &MainWindow::Visualizza1Click);
    Esporta1 = Named(timbrature->addMenu(QStringLiteral("Esporta")), "Esporta1");
    Named(Esporta1->menuAction(), "Esporta1");
    EsportaFile = Named(Esporta1->addAction(QStringLiteral("File")), "EsportaFile");
    EsportaFTP = Named(Esporta1->addAction(QStringLiteral("FTP")), "EsportaFTP");
    onCommand(EsportaFile, &MainWindow::EsportaFileClick);
    onCommand(EsportaFTP, &MainWindow::EsportaFTPClick);

    QMenu* opzioni = Named(bar->addMenu(QStringLiteral("Opzioni")), "Opzioni");
    Badge1 = Named(opzioni->addAction(QStringLiteral("Badge")), "Badge1");
    Impostazioni1 = Named(opzioni->addAction(QStringLiteral("Impostazioni")), "Impostazioni1");
    onCommand(Badge1, &MainWindow::Badge1Click);
    onCommand(Impostazioni1, &MainWindow::Impostazioni1Click);

    QMenu* aiuto = Named(bar->addMenu(QStringLiteral("Aiuto")), "Aiuto");
    Info2 = Named(aiuto->addAction(QStringLiteral("Info")), "Info2");
    Log1 = Named(aiuto->addAction(QStringLiteral("Log")), "Log1");
    About1 = Named(aiuto->addAction(QStringLiteral("About...")), "About1");
    onClick(Info2, &MainWindow::Info2Click);
    onClick(About1, &MainWindow::About1Click);
}

void MainWindow::LoadGlobalVar() {
    ::LoadGlobalVar(GlobalVar, services_.installation);
    // Setting the same state again must not restart the six-hour countdown.
    if (!GlobalVar.ExportFTP) timerExportFTP->stop();
    else if (!timerExportFTP->isActive()) timerExportFTP->start();
}

void MainWindow::SaveGlobalVar() { ::SaveGlobalVar(GlobalVar, services_.startup); }

void MainWindow::FormCreate() {
    PlaceWindow(this);
    LoadGlobalVar();
    // The autostart entry and the crontab follow the settings in FormShow,
    // right after the first paint: a "crontab -l" started here would take
    // the processor from that paint.
    SaveSettingsFile(GlobalVar);
    // The window shows only after this sending; an error ends FormCreate
    // here and is shown in the error box, and the start goes on.
    SendOnItsOwn("FTP sending at start-up");
}

void MainWindow::FormShow() {
    // The terminal's own work: typing goes on, a click waits for its end.
    NetworkWorker::Operation showing(services_.network, NetworkWorker::Kind::Terminal);
    LoadGlobalVar();
    SaveGlobalVar();
    UpdateInfo();
    if (GlobalVar.PrimoAvvio && wizard_) wizard_->show();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system (a restore after
    // minimising); only becoming visible from hidden runs FormShow. It runs
    // once the window has painted, so a hanging server never leaves the
    // screen blank.
    if (!event->spontaneous()) formShowPending_ = true;
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!formShowPending_ || formShowPosted_) return;
    formShowPosted_ = true;
    // Posted: the paint is flushed to the screen before FormShow starts. Work
    // already running (a sending) ends first.
    QTimer::singleShot(0, this, GuardedSlot(services_.errors, [this] {
        services_.network.RunAfterCurrent(this, [this] {
            formShowPending_ = formShowPosted_ = false;
            if (const auto work = std::exchange(afterFirstPaint_, nullptr)) work();
            Guarded(services_.errors, [this] { FormShow(); });
        });
    }));
}

// The terminal has no close box; where a window manager draws one anyway
// (or Alt+F4 asks), the request is ignored: no employee can stop the clock.
// The terminal ends with the session (EndProgramAtSessionEnd) or the wizard.
void MainWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || typingIntoBadgeField_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this && (!outcome_ || widget->window() != outcome_)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (RouteTerminalKey(KindOf(*key), widget == edtCodDip, edtCodDip->isVisible())) {
        case KeyRoute::AsTyped: return false;
        case KeyRoute::Dropped: return true;
        case KeyRoute::ToBadgeField: TypeIntoBadgeField(*key); return true;
    }
    return false;
}

TerminalKey MainWindow::KindOf(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return TerminalKey::Enter;
    const QString text = key.text();
    const bool plain = !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))
        return TerminalKey::Digit;
    return TerminalKey::Other;
}

void MainWindow::TypeIntoBadgeField(const QKeyEvent& key) {
    if (!isActiveWindow()) activateWindow();
    // The keyboard was elsewhere: the first digit of a new code replaces the
    // code the field still shows.
    if (focusWidget() != edtCodDip) ReadyForNextBadge();
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
    typingIntoBadgeField_ = true;
    QCoreApplication::sendEvent(edtCodDip, &copy);
    typingIntoBadgeField_ = false;
}

void MainWindow::ReadyForNextBadge() {
    edtCodDip->setFocus(Qt::OtherFocusReason);
    edtCodDip->selectAll();
}

void MainWindow::refreshTimeTimer() {
    // A refresh due while other network work runs is skipped.
    if (!services_.network.Busy()) UpdateInfo();
}

void MainWindow::UpdateInfo() {
    // The terminal's own work, unless it ends a person's command.
    NetworkWorker::Operation refresh(services_.network, NetworkWorker::Kind::Terminal);
    UpdateTime();
    UpdateImgServer();
    UpdateImgFile();
    UpdateMacAddress();
    UpdateStato();
}

void MainWindow::UpdateTime() {
    const ClockRefresh refresh = RefreshClock([this] { return GetNetDateTime(); });
    if (refresh.lblDateTime) lblDateTime->setText(FromCp1252(*refresh.lblDateTime));
    if (refresh.TimeOk) TimeOk = *refresh.TimeOk;
    if (refresh.message) services_.dialogs.ShowMessage(FromCp1252(*refresh.message));
}

TDateTime MainWindow::GetNetDateTime() {
    imgNetTime->setColor(clRed);
    const NetDateTime net = services_.network.Run(
        [origin = GlobalVar.OrigineTime, server = GlobalVar.OrigineTimeServer, &clock = services_.clock,
         &http = services_.http] { return ::GetNetDateTime(origin, server, clock, http); });
    if (net.askedServer && services_.status) services_.status->TimeServerReading(net.failure.empty(), net.failure);
    imgNetTime->setColor(net.imgNetTime == NetTimeIndicator::Green ? clLime : clRed);
    return net.moment;
}

void MainWindow::UpdateImgServer() {
    imgConnect->hide();
    ServerOk = true;
    if (GlobalVar.Modalita != 0 && GlobalVar.Modalita != 1) return;
    imgConnect->show();
    imgConnect->setColor(clRed);
    HttpClient& http = services_.http;
    ServerOk = services_.network.Run([&http, master = GlobalVar.Master] { return http.IsUrlReachable(master); });
    imgConnect->setColor(ServerOk ? clLime : clRed);
}

void MainWindow::UpdateImgFile() {
    imgFile->hide();
    FileOk = true;
    if (GlobalVar.Modalita != 1 && GlobalVar.Modalita != 2) return;
    imgFile->show();
    imgFile->setColor(clRed);
    FileOk = IsFileWritable(GlobalVar.PathTrsn);
    imgFile->setColor(FileOk ? clLime : clRed);
}

void MainWindow::UpdateMacAddress() { lblMAC->setText(FromCp1252(GetMacAddress(services_.sysfsRoot))); }

void MainWindow::UpdateStato() {
    const bool operational = IsOperational(TimeOk, GlobalVar.Modalita, ServerOk, FileOk);
    if (!operational) {
        QPalette palette = lbl_report->palette();
        palette.setColor(QPalette::WindowText, clRed);
        lbl_report->setPalette(palette);
    }
    lbl_report->setVisible(!operational);
    for (QWidget* control : {static_cast<QWidget*>(btnEntra), static_cast<QWidget*>(btnEsce),
                             static_cast<QWidget*>(Label1), static_cast<QWidget*>(edtCodDip)})
        control->setVisible(operational);
}

void MainWindow::edtCodDipChange() {
    btnEntra->setEnabled(true);
    btnEsce->setEnabled(true);
    if (!GlobalVar.CheckBadge) return;
    const QString code = edtCodDip->text();
    const bool known = !code.isEmpty() && services_.badgeExists(GlobalVar.PathBadge, ToCp1252(code));
    btnEntra->setEnabled(known);
    btnEsce->setEnabled(known);
}

bool MainWindow::SendTrsnByFtp() {
    const auto send = [this] {
        return services_.network.Run([&g = GlobalVar, &clock = services_.clock, &tls = services_.installation.Tls] {
            return ::SendTrsnByFtp(g, clock, tls);
        });
    };
    return SendAndRecord(send, GlobalVar.PathTrsn, services_.status);
}

void MainWindow::SendOnItsOwn(std::string_view operation) {
    if (!GlobalVar.ExportFTP) return;
    NetworkWorker::Operation sending(services_.network, NetworkWorker::Kind::Terminal);
    SendAndLogFailure([this] { return SendTrsnByFtp(); }, GlobalVar.PathTrsn, services_.errors.SystemLog(), operation);
}

void MainWindow::timerExportFTPTimer() {
    // A tick during other network work sends once all of it has ended. The
    // six-hourly sending shows nothing: a failed one leaves the file for the
    // next and a line in the system log.
    services_.network.RunAfterCurrent(this, [this] {
        try {
            SendOnItsOwn("six-hourly FTP sending");
        } catch (const std::exception&) {
        }
    });
}

void MainWindow::EsportaFTPClick() {
    if (!GlobalVar.ExportFTP) {
        services_.dialogs.ShowMessage(QStringLiteral("Funzione non disponibile: attivarla nelle impostazioni"));
        return;
    }
    bool sent = false;
    try {
        sent = SendTrsnByFtp();
    } catch (const std::exception&) {
        sent = false;  // a failed sending is a failed operation, said as such
    }
    services_.dialogs.ShowMessage(sent ? QStringLiteral("Operazione Completata con successo")
                                       : QStringLiteral("Operazione Fallita"));
    UpdateInfo();
}

void MainWindow::Visualizza1Click() {
    if (!HasUndeliveredTrsn(GlobalVar.PathTrsn)) {
        services_.dialogs.ShowMessage(QStringLiteral("Nessuna timbratura trovata"));
        return;
    }
    // A copy, so a viewer left open never holds the transactions file. It goes
    // into a fresh folder of this user's own (in the shared temporary folder
    // anyone could read it, or put a file of theirs there under its name);
    // the copies of earlier uses are removed first.
    RemovePrivateTempFolders(kViewingFolderPrefix);
    const std::string folder = MakePrivateTempFolder(kViewingFolderPrefix);
    const std::string copy = folder + "/transactions_tmp.txt";
    if (!folder.empty() && CopyTrsnForViewing(GlobalVar.PathTrsn, copy)) {
        if (services_.files) services_.files->OpenFile(copy);
        return;
    }
    // Nothing is opened without a copy of our own.
    if (!folder.empty()) RemovePrivateTempFolder(folder);
    if (!HasUndeliveredTrsn(GlobalVar.PathTrsn)) {  // a sending took the file meanwhile
        services_.dialogs.ShowMessage(QStringLiteral("Nessuna timbratura trovata"));
        return;
    }
    const std::string error = "Unable to write to " + (folder.empty() ? GetTempDirectory() : copy);
    LogFailure(services_.errors.SystemLog(), "viewing copy", error);
    services_.dialogs.ShowError(FromCp1252(error) + QLatin1Char('.'));
}

void MainWindow::EsportaFileClick() {
    if (!export_) return;
    export_->show();
    export_->raise();
    export_->activateWindow();
}

void MainWindow::Info2Click() { gbInfo->setVisible(gbInfo->isHidden()); }

void MainWindow::About1Click() {
    hide();
    if (about_) about_->show();
}

void MainWindow::Impostazioni1Click() {
    OpenProtectedArea(ProtectedAreaName::Settings, QStringLiteral("Area Impostazioni"),
                      services_.installation.SettingsAreaPasswordHash, settings_);
}

void MainWindow::Badge1Click() {
    OpenProtectedArea(ProtectedAreaName::Badges, QStringLiteral("Area Badge"),
                      services_.installation.BadgeAreaPasswordHash, badges_);
}

std::int64_t MainWindow::UnixTime() const { return services_.status ? services_.status->Now() : UnixNow(); }

// The right password hides this window and shows the area's; a wrong one
// changes nothing but the count of wrong ones, which after five makes each
// further try wait (AreaPasswordWait.h). The typed text is never logged.
void MainWindow::OpenProtectedArea(ProtectedAreaName name, const QString& title, const std::string& passwordHash,
                                   QWidget* area) {
    AreaAttempts& attempts = name == ProtectedAreaName::Settings ? settingsAttempts_ : badgeAttempts_;
    if (const std::int64_t wait = AreaWaitLeft(attempts, UnixTime()); wait > 0) {
        services_.dialogs.ShowMessage(FromCp1252(AreaWaitMessage(wait)));
        return;
    }
    const bool right = AskAreaPassword(services_.dialogs, title, passwordHash);
    const AreaAttempts before = attempts;
    attempts = AfterAreaTry(attempts, right, UnixTime());
    if (!right) {
        const std::int64_t wait = AreaWaitSeconds(attempts.failures);
        LogFailure(services_.errors.SystemLog(), ToCp1252(title),
                   "wrong password, " + std::to_string(attempts.failures) + " in a row" +
                       (wait > 0 ? "; the next try waits " + std::to_string(wait) + " s" : ""));
    }
    if (services_.status && !(attempts == before)) services_.status->AreaAttemptsNow(name, attempts);
    if (!right || !area) return;
    hide();
    area->show();
}

void MainWindow::RunCommand(std::function<void()> command) {
    services_.network.RunCommand(this, [this, command = std::move(command)] { Guarded(services_.errors, command); });
}

// The badge is read at the click: a punch that waits for the refresh punches
// the code that was in the field when the button was pressed.
void MainWindow::btnEntraClick() { Punch(1); }

void MainWindow::btnEsceClick() { Punch(0); }

// Whatever the punch's end, the keyboard is back in the badge field with the
// code selected, so the next employee's reader replaces it.
void MainWindow::Punch(int direction) {
    RunCommand([this, direction, badge = edtCodDip->text()] {
        const QPointer<MainWindow> self(this);
        const auto ready = qScopeGuard([self] {
            if (self && self->edtCodDip->isVisible()) self->ReadyForNextBadge();
        });
        doTimbro(direction, badge);
    });
}

void MainWindow::doTimbro(int direction) { doTimbro(direction, edtCodDip->text()); }

void MainWindow::doTimbro(int direction, const QString& badgeText) {
    NetworkWorker::Operation punch(services_.network, NetworkWorker::Kind::Person);
    outcome_->HideAllPanels();
    const std::string badge = ToCp1252(badgeText);
    const TDateTime moment = PunchMoment(GetNetDateTime(), direction, GlobalVar);
    const std::string record =
        BuildTrsnRecord(moment, direction, badge, GlobalVar.Seriale, GetMacAddress(services_.sysfsRoot));
    const PunchDelivery delivery = services_.network.Run(
        [&g = GlobalVar, &record, &http = services_.http, &sysfs = services_.sysfsRoot] {
            return DeliverPunch(g, record, http, sysfs);
        });
    if (!delivery.refusedSetting.empty())
        LogFailure(services_.errors.SystemLog(), "punch refused",
                   "the setting " + delivery.refusedSetting + " holds a line break or a control character (badge " +
                       badge + ")");
    if (delivery.online && services_.status)
        services_.status->OnlineExchange(delivery.online->answered, delivery.online->failure);
    if (delivery.appendFailed)
        LogFailure(services_.errors.SystemLog(), "punch append",
                   "cannot write to " + GlobalVar.PathTrsn + " (badge " + badge + "): " + delivery.appendProblem);
    if (delivery.replyLines) {
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(delivery.replyLines->size()));
        for (const std::string& line : *delivery.replyLines) lines.append(FromCp1252(line));
        listResponse->clear();
        listResponse->addItems(lines);
    }
    outcome_->ShowPanel(delivery.outcome);
    ShowOutcome();
}

void MainWindow::ShowOutcome() {
    // The field and the buttons, which the outcome must leave in view.
    QRect keepClear = edtCodDip->geometry().united(btnEntra->geometry()).united(btnEsce->geometry());
    keepClear.moveTopLeft(edtCodDip->parentWidget()->mapToGlobal(keepClear.topLeft()));
    outcome_->ShowBeside(this, keepClear);
}
