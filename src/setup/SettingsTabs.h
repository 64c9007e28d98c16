#pragma once
// The settings window's six tabs: their controls (each with the object name
// tests and the behaviour know it by), built per tab. A control that shows a
// setting is bound to its field when built; through the keys' table the
// bound controls are filled from GlobalVar, read into what SALVA writes and
// set to the restore defaults. The window owns one SettingsTabs and wires
// the buttons to its handlers; nothing here calls the window.
#include "config/SettingsKeys.h"

#include <span>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStyle;
class QWidget;
class SettingsForm;

class SettingsTabs {
public:
    // tabGenerale
    QWidget* tabGenerale;
    QGroupBox* gbAzienda;
    QLabel* Label1;  // "Seriale (id)"
    QLineEdit* edtAzCod;
    QGroupBox* GroupBox1;  // DATA E ORA: where the time comes from
    QLabel* Label14;       // "Origine Data/Ora"
    QComboBox* cmbGetTime;
    QLabel* Label5;  // the time server's address
    QLineEdit* edtDateTimeHost;
    QPushButton* BitBtn1;  // "!": asks the time server now
    QCheckBox* chkAutorun;
    QCheckBox* chk_inittest;
    QPushButton* btnEnabledWizard;

    // tabFile
    QWidget* tabFile;
    QGroupBox* GroupBox5;  // folder of setup.ini
    QLineEdit* edtDirIni;
    QPushButton* BitBtn3;  // opens the folder
    QPushButton* BitBtn4;  // "Imposta Predefinita": the per-user data folder
    QGroupBox* GroupBox7;  // folder of transactions.txt
    QLineEdit* edtDirTrsn;
    QPushButton* BitBtn2;  // opens the folder
    QPushButton* BitBtn5;  // "Imposta Predefinita"
    QGroupBox* GroupBox8;  // folder of badge.txt
    QLineEdit* edtDirBadge;
    QPushButton* BitBtn6;  // opens the folder
    QPushButton* BitBtn7;  // "Imposta Predefinita"

    // tabTimbro
    QWidget* tabTimbro;
    QGroupBox* GroupBox4;  // punch mode and online connection
    QLabel* Label15;       // "Modalità"
    QComboBox* cmbModalita;
    QLabel* lblConnessione;
    QComboBox* cmbConnessione;
    QGroupBox* GroupBox6;  // the offsets added to punch times
    QLineEdit* edtScartoE;
    QLineEdit* edtScartoU;
    QGroupBox* GroupBox9;  // BADGE: the badge check
    QCheckBox* chkCheckBadge;
    QGroupBox* GroupBox3;  // RECORD: the record layout, hidden
    QLineEdit* edtRecord;

    // tabHttp
    QWidget* tabHttp;
    QGroupBox* GroupBox2;  // the attendance server
    QLabel* Label11;       // "Master"
    QLineEdit* edtHttpMaster;
    QLabel* Label12;  // "Online Message"
    QLabel* Label16;  // "../" before the template
    QLineEdit* edtHttpOnline;
    QPushButton* Button8;  // "!": the standard template
    QLineEdit* edtDatabase;
    QLabel* Label13;        // "Descrizione variabili GET"
    QPlainTextEdit* Memo1;  // the template's placeholders explained

    // tabFTP
    QWidget* tabFTP;
    QCheckBox* chkExportFTP;
    QGroupBox* CONNESSIONE;
    QLabel* Label2;  // FTP: "Host"
    QLineEdit* edtConHost;
    QLabel* Label7;  // FTP: "Porta"
    QLineEdit* edtConPort;
    QLabel* Label3;  // FTP: "Username"
    QLineEdit* edtConUsername;
    QLabel* Label4;  // FTP: "Password"
    QLineEdit* edtConPassword;
    QLabel* Label8;  // FTP: "Timeout (sec)"
    QLineEdit* edtConTimeout;
    QLabel* Label9;  // FTP: "Mod. Passiva"
    QCheckBox* chk_passivemode;
    QLabel* Label6;  // FTP: folder on the server
    QLineEdit* edtFile;
    QPushButton* btn_test;  // hidden

    // tabTask (its tab is hidden)
    QWidget* tabTask;
    QGroupBox* GroupBox10;  // the scheduled FTP sending
    QCheckBox* chkTaskSendTrsn;
    QLabel* Label19;  // when the scheduled sending runs: the heading,
    QLabel* Label20;  // at the PC's start,
    QLabel* Label21;  // at Quorvel's start,
    QLabel* Label22;  // every 6 hours

    // The control that shows a field's key; throws std::logic_error when
    // there is none.
    QWidget* ControlOf(SettingField field) const;

protected:
    ~SettingsTabs() = default;  // the window derives from it; never deleted on its own

    // Each builds its tab's controls and returns the tab; BuildFile takes
    // the style that draws the folder buttons' icon.
    QWidget* BuildGenerale();
    QWidget* BuildFile(QStyle* style);
    QWidget* BuildTimbro();
    QWidget* BuildHttp();
    QWidget* BuildFTP();
    QWidget* BuildTask();
    // The controls of the keys the table shows in the settings window:
    // filled from g, read into form, or set to the restore defaults (the
    // keys without one keep their controls as they are).
    void LoadTabs(const GlobalVar& g, std::span<const SettingKey> keys);
    void SaveTabs(SettingsForm& form) const;
    void RestoreTabs(const SettingDefaults& defaults, std::span<const SettingKey> keys);

private:
    // Binds the control to the key of field and gives it back.
    template <class Control>
    Control* Bind(Control* control, SettingField field) {
        bound_.emplace_back(field, control);
        return control;
    }
    std::vector<std::pair<SettingField, QWidget*>> bound_;
};
