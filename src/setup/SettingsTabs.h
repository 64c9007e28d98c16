#pragma once
// The settings window's six tabs: their controls (each with the object name
// tests and the behaviour know it by), built per tab, filled from GlobalVar
// and read into what SALVA writes. The window owns one SettingsTabs and
// wires the buttons to its handlers; nothing here calls the window.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStyle;
class QWidget;
struct GlobalVar;
struct SettingsForm;

class SettingsTabs {
public:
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
    ~SettingsTabs() = default;  // the window derives from it; never deleted on its own

    // Each builds its tab's controls and returns the tab; BuildFile takes
    // the style that draws the folder buttons' icon.
    QWidget* BuildGenerale();
    QWidget* BuildFile(QStyle* style);
    QWidget* BuildTimbro();
    QWidget* BuildHttp();
    QWidget* BuildFTP();
    QWidget* BuildTask();
    // Every tab filled from g, and read into form.
    void LoadTabs(const GlobalVar& g);
    void SaveTabs(SettingsForm& form) const;

private:
    void LoadGenerale(const GlobalVar& g);
    void LoadFile(const GlobalVar& g);
    void LoadTimbro(const GlobalVar& g);
    void LoadHttp(const GlobalVar& g);
    void LoadFTP(const GlobalVar& g);
    void LoadTask(const GlobalVar& g);
    void SaveGenerale(SettingsForm& form) const;
    void SaveFile(SettingsForm& form) const;
    void SaveTimbro(SettingsForm& form) const;
    void SaveHttp(SettingsForm& form) const;
    void SaveFTP(SettingsForm& form) const;
    void SaveTask(SettingsForm& form) const;
};
