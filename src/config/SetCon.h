#pragma once
// "Quorvel - Impostazioni": the settings window. Every showing fills it from
// the main window's GlobalVar; SALVA checks every value, writes setup.ini in
// the folder of edtDirIni, reloads GlobalVar and applies the start-with-session
// entry and the scheduled sending. The controls are built, filled and read
// tab by tab (SetConTabs.cpp); the handlers are in SetCon.cpp.
#include "platform/LazyWindow.h"

#include <QWidget>

#include <functional>

class Dialogs;
class ErrorDispatcher;
class HttpClient;
class NetworkWorker;
class StartupIntegration;
struct GlobalVar;
struct InstallationSettings;
struct SettingsForm;

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// Opens a folder in the desktop's file manager; tests record instead.
using FolderOpener = std::function<void(const QString& folder)>;
void OpenFolderOnDesktop(const QString& folder);  // QDesktopServices; the result is ignored

// What the settings window works with; every reference must outlive it.
struct TfrmImpConServices {
    Dialogs& dialogs;
    ErrorDispatcher& errors;
    NetworkWorker& network;
    HttpClient& http;
    StartupIntegration& startup;
    const InstallationSettings& installation;
    ::GlobalVar& GlobalVar;               // the main window's settings record
    std::function<void()> LoadGlobalVar;  // the main window's reload
    QWidget* mainWindow;                  // shown again when this window closes
    FolderOpener openFolder = OpenFolderOnDesktop;
};

class TfrmImpCon : public BuiltOnFirstShow<QWidget> {
    Q_OBJECT
public:
    // Creates the window hidden; its controls are built, and filled by
    // FormCreate, before it is first shown (EnsureBuilt).
    explicit TfrmImpCon(TfrmImpConServices services, QWidget* parent = nullptr);

    QTabWidget* pageSetup;
    QPushButton* btnRestoreSetup;
    QPushButton* Button1;  // ANNULLA
    QPushButton* SALVA;

    // tabGenerale
    QWidget* tabGenerale;
    QGroupBox* gbAzienda;
    QLabel* Label1;
    QLineEdit* edtAzCod;
    QGroupBox* GroupBox1;
    QLabel* Label14;
    QComboBox* cmbGetTime;
    QLabel* Label5;
    QLineEdit* edtDateTimeHost;
    QPushButton* BitBtn1;
    QCheckBox* chkAutorun;
    QCheckBox* chk_inittest;
    QPushButton* btnEnabledWizard;

    // tabFile
    QWidget* tabFile;
    QGroupBox* GroupBox5;
    QLineEdit* edtDirIni;
    QPushButton* BitBtn3;  // open
    QPushButton* BitBtn4;  // default
    QGroupBox* GroupBox7;
    QLineEdit* edtDirTrsn;
    QPushButton* BitBtn2;
    QPushButton* BitBtn5;
    QGroupBox* GroupBox8;
    QLineEdit* edtDirBadge;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;

    // tabTimbro
    QWidget* tabTimbro;
    QGroupBox* GroupBox4;
    QLabel* Label15;
    QComboBox* cmbModalita;
    QLabel* lblConnessione;
    QComboBox* cmbConnessione;
    QGroupBox* GroupBox6;
    QLineEdit* edtScartoE;
    QLineEdit* edtScartoU;
    QGroupBox* GroupBox9;
    QCheckBox* chkCheckBadge;
    QGroupBox* GroupBox3;  // hidden
    QLineEdit* edtRecord;

    // tabHttp
    QWidget* tabHttp;
    QGroupBox* GroupBox2;
    QLabel* Label11;
    QLineEdit* edtHttpMaster;
    QLabel* Label12;
    QLabel* Label16;
    QLineEdit* edtHttpOnline;
    QPushButton* Button8;
    QLineEdit* edtDatabase;
    QLabel* Label13;
    QPlainTextEdit* Memo1;

    // tabFTP
    QWidget* tabFTP;
    QCheckBox* chkExportFTP;
    QGroupBox* CONNESSIONE;
    QLabel* Label2;
    QLineEdit* edtConHost;
    QLabel* Label7;
    QLineEdit* edtConPort;
    QLabel* Label3;
    QLineEdit* edtConUsername;
    QLabel* Label4;
    QLineEdit* edtConPassword;
    QLabel* Label8;
    QLineEdit* edtConTimeout;
    QLabel* Label9;
    QCheckBox* chk_passivemode;
    QLabel* Label6;
    QLineEdit* edtFile;
    QPushButton* btn_test;  // hidden

    // tabTask (its tab is hidden)
    QWidget* tabTask;
    QGroupBox* GroupBox10;
    QCheckBox* chkTaskSendTrsn;
    QLabel* Label19;
    QLabel* Label20;
    QLabel* Label21;
    QLabel* Label22;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void BuildWindow() override;

private:
    // Per tab: build the controls, fill them from GlobalVar, read them into
    // what SALVA writes.
    QWidget* BuildGenerale();
    QWidget* BuildFile();
    QWidget* BuildTimbro();
    QWidget* BuildHttp();
    QWidget* BuildFTP();
    QWidget* BuildTask();
    void LoadGenerale(const ::GlobalVar& g);
    void LoadFile(const ::GlobalVar& g);
    void LoadTimbro(const ::GlobalVar& g);
    void LoadHttp(const ::GlobalVar& g);
    void LoadFTP(const ::GlobalVar& g);
    void LoadTask(const ::GlobalVar& g);
    void SaveGenerale(SettingsForm& form) const;
    void SaveFile(SettingsForm& form) const;
    void SaveTimbro(SettingsForm& form) const;
    void SaveHttp(SettingsForm& form) const;
    void SaveFTP(SettingsForm& form) const;
    void SaveTask(SettingsForm& form) const;

    // A click on the button runs the handler through the error guard.
    void OnClick(QAbstractButton* button, void (TfrmImpCon::*handler)());

    void FormCreate();
    void FormClose();
    void SALVAClick();
    void Button1Click();
    void btnRestoreSetupClick();
    void btnEnabledWizardClick();
    void BitBtn1Click();
    void Button8Click();
    void BitBtn3Click();
    void BitBtn2Click();
    void BitBtn6Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn7Click();
    void btn_testClick();
    // The key filters edtAzCodKeyPress, edtConPortKeyPress and
    // edtConTimeoutKeyPress are validators that let only digits in.

    TfrmImpConServices services_;
};
