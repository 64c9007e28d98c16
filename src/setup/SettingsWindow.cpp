/*
 * The settings window itself. BuildWindow puts SettingsTabs' six tabs above a row of restore,
 * cancel and save buttons and wires every button through the error dispatcher. FormCreate refills
 * the controls from GlobalVar each time the window becomes visible from hidden, and closing shows
 * the main window again. SALVA copies the controls into a SettingsForm, checks it, writes it,
 * reloads GlobalVar, then closes and updates the start-up and sending entries from two boxes. The
 * other buttons use the fields as they stand, not the saved settings: they ask the time server,
 * test FTP, open folders, fill default folders and enable PRIMO AVVIO.
 */
#include "setup/SettingsWindow.h"

#include "common/FileHelpers.h"
#include "common/QtText.h"
#include "config/GlobalVar.h"
#include "config/Installation.h"
#include "config/StrToInt.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/NetworkWorker.h"
#include "platform/StartupIntegration.h"
#include "platform/SystemLog.h"
#include "platform/WindowHelpers.h"
#include "serverlink/CurlTls.h"
#include "serverlink/HttpClient.h"
#include "serverlink/TestFtpConnection.h"
#include "serverlink/TimeSource.h"
#include "setup/SettingsForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The standard template without the reply type the load default adds.
const QString kTemplate = QStringLiteral(
    "zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio=$archivio$"
    "&procedura=onlinemsg");

}  // namespace

// The folder becomes a file URL for the desktop to open; a failure is ignored.
void OpenFolderOnDesktop(const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

SettingsWindow::SettingsWindow(SettingsWindowServices services, QWidget* parent)
    : BuiltOnFirstShow(parent, Qt::Window), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmImpCon"));
    setWindowTitle(QStringLiteral("Quorvel - Impostazioni"));
}

void SettingsWindow::BuildWindow() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSizeConstraint(QLayout::SetFixedSize);  // as big as what it shows

    pageSetup = Named(new QTabWidget(this), "pageSetup");
    pageSetup->setUsesScrollButtons(false);  // every tab in view
    pageSetup->addTab(BuildGenerale(), QStringLiteral("Generale"));
    pageSetup->addTab(BuildFile(style()), QStringLiteral("FILE"));
    pageSetup->addTab(BuildTimbro(), QStringLiteral("Timbrature"));
    pageSetup->addTab(BuildHttp(), QStringLiteral("HTTP"));
    pageSetup->addTab(BuildFTP(), QStringLiteral("FTP"));
    pageSetup->addTab(BuildTask(), QStringLiteral("Task"));
    // The hidden Task tab is still built, so its box stays bound and SALVA still reads it.
    pageSetup->setTabVisible(pageSetup->indexOf(tabTask), false);
    pageSetup->setCurrentWidget(tabFTP);  // later showings keep the page last chosen
    // On a screen too small for the pages (a large display scale) they
    // scroll; the buttons below stay in view.
    column->addWidget(new FittedScroll(pageSetup, this));

    btnRestoreSetup =
        Named(new QPushButton(QStringLiteral("Ripristina impostazioni predefinite"), this), "btnRestoreSetup");
    Button1 = Named(new QPushButton(QStringLiteral("ANNULLA"), this), "Button1");
    SALVA = Named(new QPushButton(QStringLiteral("SALVA"), this), "SALVA");
    // Only SALVA is bold.
    QFont bold = SALVA->font();
    bold.setBold(true);
    SALVA->setFont(bold);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestoreSetup);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(SALVA);
    column->addLayout(buttons);

    OnClick(SALVA, &SettingsWindow::SALVAClick);
    OnClick(Button1, &SettingsWindow::Button1Click);
    OnClick(btnRestoreSetup, &SettingsWindow::btnRestoreSetupClick);
    OnClick(BitBtn1, &SettingsWindow::BitBtn1Click);
    OnClick(btnEnabledWizard, &SettingsWindow::btnEnabledWizardClick);
    OnClick(BitBtn3, &SettingsWindow::BitBtn3Click);
    OnClick(BitBtn2, &SettingsWindow::BitBtn2Click);
    OnClick(BitBtn6, &SettingsWindow::BitBtn6Click);
    OnClick(BitBtn4, &SettingsWindow::BitBtn4Click);
    OnClick(BitBtn5, &SettingsWindow::BitBtn5Click);
    OnClick(BitBtn7, &SettingsWindow::BitBtn7Click);
    OnClick(Button8, &SettingsWindow::Button8Click);
    OnClick(btn_test, &SettingsWindow::btn_testClick);

    // Runs last, once every control exists and is bound.
    Guarded(services_.errors, [this] { FormCreate(); });
}

void SettingsWindow::OnClick(QAbstractButton* button, void (SettingsWindow::*handler)()) {
    // Each handler runs through GuardedSlot with services_.errors, and is called through the
    // member pointer on this window.
    connect(button, &QAbstractButton::clicked, this,
            GuardedSlot(services_.errors, [this, handler] { (this->*handler)(); }));
}

void SettingsWindow::showEvent(QShowEvent* event) {
    // Qt's own handling runs first.
    QWidget::showEvent(event);
    // Only becoming visible from hidden refills the window, not a restore
    // after minimising.
    if (!event->spontaneous()) Guarded(services_.errors, [this] { FormCreate(); });
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // The event is accepted whatever FormClose does, so the window always closes.
    Guarded(services_.errors, [this] { FormClose(); });
    event->accept();
}

void SettingsWindow::FormCreate() {
    // Placed before filling, on every refill.
    PlaceWindow(this);
    const ::GlobalVar& g = services_.GlobalVar;
    // LoadTabs leaves chkAutorun alone; the check below sets it.
    LoadTabs(g, services_.settingsKeys);
    // Shows whether the start-with-session entry exists; never clears the box.
    if (services_.startup.HasAutoRunEntry()) chkAutorun->setChecked(true);
}

void SettingsWindow::FormClose() {
    // Without a main window, closing shows nothing.
    if (services_.mainWindow) services_.mainWindow->show();
}

void SettingsWindow::SALVAClick() {
    // The form uses the same key table as the tabs, so SaveTabs fills every row shown.
    SettingsForm form(services_.settingsKeys);
    SaveTabs(form);
    // Everything that can fail is checked first: a problem writes nothing.
    if (const auto problem = CheckSettingsForm(form)) {
        services_.dialogs.ShowMessage(FromCp1252(*problem));
        return;
    }
    // If the write throws, the steps below do not run: no message is shown, GlobalVar is not
    // reloaded and the window stays open.
    chk_inittest->setChecked(WriteSettingsForm(form));
    // Reloads the settings just written into GlobalVar.
    services_.LoadGlobalVar();
    services_.dialogs.ShowMessage(QStringLiteral("Impostazione Salvata"));
    // close runs FormClose, which shows the main window. The boxes below are still read
    // afterwards, since closing hides the window without destroying it.
    close();
    services_.startup.SetAutoRun(chkAutorun->isChecked());
    services_.startup.SetSendTasks(chkTaskSendTrsn->isChecked());
}

void SettingsWindow::Button1Click() { close(); }

void SettingsWindow::btnRestoreSetupClick() {
    // Default folders are built from the per-user data folder.
    RestoreTabs(DefaultsOf(services_.installation, GetUserDataDir()), services_.settingsKeys);
}

void SettingsWindow::btnEnabledWizardClick() {
    try {
        // Writes into the folder typed in edtDirIni, which may differ from the saved one. A
        // missing folder throws and leaves GlobalVar unchanged.
        EnablePrimoAvvio(ToCp1252(edtDirIni->text()));
    } catch (const std::exception&) {
        services_.dialogs.ShowMessage(QStringLiteral("ERRORE: impossibile abilitare il \" PRIMO AVVIO \""));
        return;
    }
    // On success the running settings get PrimoAvvio too, without a reload.
    services_.GlobalVar.PrimoAvvio = true;
    services_.dialogs.ShowMessage(QStringLiteral("Modalità \" PRIMO AVVIO \" abilitta"));
}

void SettingsWindow::BitBtn1Click() {
    // The address as it stands in the field, not the saved one. A failed
    // request or a reply that is not a date and time ends here with its error.
    HttpClient& http = services_.http;
    const std::string reply =
        services_.network.Run([&http, url = ToCp1252(edtDateTimeHost->text())] { return http.HttpGetText(url); });
    const TDateTime moment = StrToDateTime(reply);
    // The parsed moment is shown again in "dd/mm/yyyy hh.nn.ss" format.
    services_.dialogs.ShowMessage(FromCp1252(FormatDateTime("dd/mm/yyyy hh.nn.ss", moment)));
}

// Only the field changes; the template is saved only through SALVA.
void SettingsWindow::Button8Click() { edtHttpOnline->setText(kTemplate); }

void SettingsWindow::BitBtn3Click() { services_.openFolder(edtDirIni->text()); }
void SettingsWindow::BitBtn2Click() { services_.openFolder(edtDirTrsn->text()); }
void SettingsWindow::BitBtn6Click() { services_.openFolder(edtDirBadge->text()); }

// The same default folder fills each of the three fields.
void SettingsWindow::BitBtn4Click() { edtDirIni->setText(FromCp1252(GetUserDataDir())); }
void SettingsWindow::BitBtn5Click() { edtDirTrsn->setText(FromCp1252(GetUserDataDir())); }
void SettingsWindow::BitBtn7Click() { edtDirBadge->setText(FromCp1252(GetUserDataDir())); }

void SettingsWindow::btn_testClick() {
    // The values as they stand in the window; the time-out is read first.
    const int timeout = StrToInt(ToCp1252(edtConTimeout->text()));
    // If either conversion throws, the test never starts.
    const int port = StrToInt(ToCp1252(edtConPort->text()));
    const FtpTestResult result = services_.network.Run(
        [host = ToCp1252(edtConHost->text()), port, timeout, passive = chk_passivemode->isChecked(),
         user = ToCp1252(edtConUsername->text()), password = ToCp1252(edtConPassword->text()),
         path = ToCp1252(edtFile->text()), &tls = services_.installation.Tls] {
            return TestFtpConnection(host, port, timeout, passive, user, password, path, tls);
        });
    // The passive FTPS notice is logged whenever there is one, whether the test passed or failed.
    if (const std::string notice = TakePassiveFtpsNotice(); !notice.empty())
        LogFailure(services_.errors.SystemLog(), "FTP connection test", notice);
    Dialogs& dialogs = services_.dialogs;
    // 0 means success. -2 gives two messages, the folder message then the failure. Any other code
    // gives the fixed text plus libcurl's reason.
    if (result.code == 0) {
        dialogs.ShowMessage(QStringLiteral("Test Effettuato Correttamente"));
    } else if (result.code == -2) {
        dialogs.ShowMessage(FromCp1252(result.message));  // names the missing folder
        dialogs.ShowMessage(QStringLiteral("AVVISO: TEST FALLITO!!!"));
    } else {
        // The fixed texts, then why in libcurl's words.
        QString text = QStringLiteral(
            "AVVISO: TEST FALLITO!!!\r\rImpossibile collegarsi al server\r"
            "Verificare la connessione ad internet o contattare l`amministratore del software");
        // The reason follows a blank line, e.g. "...software\r\r" and then the reason. It is added
        // only when not empty.
        if (!result.reason.empty()) text += QStringLiteral("\r\r") + QString::fromUtf8(PrintableLine(result.reason));
        dialogs.ShowMessage(text);
    }
}
