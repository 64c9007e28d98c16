#pragma once
// "Quorvel - Impostazioni": the settings window. Every showing fills it from
// the main window's GlobalVar; SALVA checks every value, writes setup.ini in
// the folder of edtDirIni, reloads GlobalVar and applies the start-with-session
// entry and the scheduled sending. The tabs' controls are built, filled and
// read by SettingsTabs; the window wires their buttons to its handlers.
#include "platform/LazyWindow.h"
#include "setup/SettingsTabs.h"

#include <QWidget>

#include <functional>

class Dialogs;
class ErrorDispatcher;
class HttpClient;
class NetworkWorker;
class StartupIntegration;
struct GlobalVar;
struct InstallationSettings;

class QAbstractButton;
class QPushButton;
class QTabWidget;

// Opens a folder in the desktop's file manager; tests record instead.
using FolderOpener = std::function<void(const QString& folder)>;
void OpenFolderOnDesktop(const QString& folder);  // QDesktopServices; the result is ignored

// What the settings window works with; every reference must outlive it.
struct SettingsWindowServices {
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
    std::span<const SettingKey> settingsKeys = SettingsKeys();  // tests give a table of their own
};

class SettingsWindow : public BuiltOnFirstShow<QWidget>, public SettingsTabs {
    Q_OBJECT
public:
    // Creates the window hidden; its controls are built, and filled by
    // FormCreate, before it is first shown (EnsureBuilt).
    explicit SettingsWindow(SettingsWindowServices services, QWidget* parent = nullptr);

    QTabWidget* pageSetup;
    QPushButton* btnRestoreSetup;
    QPushButton* Button1;  // ANNULLA
    QPushButton* SALVA;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void BuildWindow() override;

private:
    // A click on the button runs the handler through the error guard.
    void OnClick(QAbstractButton* button, void (SettingsWindow::*handler)());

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

    SettingsWindowServices services_;
};
