#pragma once
// "Quorvel - Primo Avvio": the first-run wizard. Five pages, one at a time:
// welcome, the terminal's serial code, mode, database and FTP folder, badge
// checking with the way to the badge list, and the end. FINE writes the
// answers into the per-user setup.ini (Qt-free: WizardSettings) and brings
// back the main window; ESCI or closing the wizard ends the program.
#include "platform/LazyWindow.h"

#include <QWidget>

#include <array>
#include <functional>

class Dialogs;
class ErrorDispatcher;
class StartupIntegration;
struct GlobalVar;
struct WizardAnswers;

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Ends the program at once, without closing its windows one by one.
void EndProgram();

// What the wizard works with; every reference must outlive it.
struct FirstRunWizardServices {
    Dialogs& dialogs;
    ErrorDispatcher& errors;
    StartupIntegration& startup;
    ::GlobalVar& GlobalVar;  // the main window's settings record
    QWidget* mainWindow;     // hidden while the wizard is up, shown by FINE
    std::function<void()> endProgram = EndProgram;
};

class FirstRunWizard : public BuiltOnFirstShow<QWidget> {
    Q_OBJECT
public:
    // Creates the window hidden; its pages are built, and FormCreate run,
    // before it is first shown (EnsureBuilt).
    explicit FirstRunWizard(FirstRunWizardServices services, QWidget* parent = nullptr);

    // The badge list window that "Imposta i badge validi" opens.
    void SetBadgeWindow(QWidget* badges) { badges_ = badges; }

    // Page 1
    QGroupBox* gb1;
    QTextEdit* RichEdit1;   // the welcome text
    QPushButton* btnPrev1;  // ESCI
    QPushButton* btnNext1;  // "Avanti" (every btnNextN; btnPrevN "Indietro")
    // Page 2
    QGroupBox* gb2;
    QLabel* Label1;  // caption of the serial
    QLineEdit* edtSeriale;
    QPushButton* btnPrev2;
    QPushButton* btnNext2;
    // Page 3
    QGroupBox* gb3;
    QLabel* Label2;  // caption of the mode
    QComboBox* cmbModalita;
    QLabel* Label3;  // caption of the archive
    QLineEdit* edtDatabase;
    QLabel* Label4;  // caption of the FTP folder
    QLineEdit* edtFTPDir;
    QPushButton* btnPrev3;
    QPushButton* btnNext3;
    // Page 4
    QGroupBox* gb4;
    QCheckBox* chkCheckBadge;
    QPushButton* Button5;  // Imposta i badge validi
    QPushButton* btnPrev4;
    QPushButton* btnNext4;
    // Page 5
    QGroupBox* gb5;
    QTextEdit* RichEdit2;  // the closing text
    QPushButton* btnPrev5;
    QPushButton* btnFine;

protected:
    void BuildWindow() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QGroupBox* Page(const char* name, const QString& title);
    QPushButton* PageButton(QGroupBox* page, const char* name, const QString& text, void (FirstRunWizard::*handler)());
    static void EnterGoesForward(QLineEdit* field, QPushButton* forward);
    QLineEdit* LabelledEdit(QGroupBox* page, const char* labelName, const QString& caption, const char* editName,
                            QLabel*& label);
    void BuildPage1();
    void BuildPage2();
    void BuildPage3();
    void BuildPage4();
    void BuildPage5();
    // Shows page n (1 to 5) alone and sizes the window to it.
    void ShowPage(int n);

    WizardAnswers Answers() const;
    void ShowAnswers(const WizardAnswers& answers);

    void FormCreate();
    void FormShow();
    void FormClose();
    void HideMainWindow();  // the request FormShow queues
    void btnNext1Click() { ShowPage(2); }
    void btnNext2Click() { ShowPage(3); }
    void btnNext3Click() { ShowPage(4); }
    void btnNext4Click() { ShowPage(5); }
    void btnPrev2Click() { ShowPage(1); }
    void btnPrev3Click() { ShowPage(2); }
    void btnPrev4Click() { ShowPage(3); }
    void btnPrev5Click() { ShowPage(4); }
    void btnPrev1Click();
    void Button5Click();
    void btnFineClick();

    FirstRunWizardServices services_;
    QWidget* badges_ = nullptr;
    std::array<QGroupBox*, 5> pages_{};
};
