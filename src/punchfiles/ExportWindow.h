#pragma once
// The export window "Esporta Timbrature": two masked date fields, Esporta
// and Indietro. It copies the punches of a span of days into a text file of
// the user's choice. Created sixth at start-up, it installs the program's
// application-wide error handler.
#include "platform/LazyWindow.h"

#include <QWidget>

#include <stdexcept>
#include <string>

class Dialogs;
class ErrorDispatcher;
class FileManager;
struct GlobalVar;

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The date-entry error of a masked field: it was changed and left with its
// year incomplete. `control` is the field.
class EDBEditError : public std::runtime_error {
public:
    EDBEditError(const QObject* control, const std::string& text) : std::runtime_error(text), control(control) {}
    const QObject* control;
};

// What the export window works with; every reference must outlive it.
struct ExportWindowServices {
    Dialogs& dialogs;
    ErrorDispatcher& errors;
    FileManager& files;
    const ::GlobalVar& GlobalVar;  // the main window's settings record
    QWidget* mainWindow;           // shown again when this window goes
};

class ExportWindow : public BuiltOnFirstShow<QWidget> {
    Q_OBJECT
public:
    // Runs FormCreate and installs the application-wide error handler; the
    // fields and buttons are built before it is first shown (EnsureBuilt).
    explicit ExportWindow(ExportWindowServices services, QWidget* parent = nullptr);

    // The text of a date field as the original read it: blanks for the
    // unfilled positions ("  /  /    " when empty).
    static std::string FieldText(const QLineEdit* field);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* mskDataInizio = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* mskDataFine = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnExport = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow() override;
    void FormCreate();
    void FormShow();
    void FormClose();
    void FieldEntered(QLineEdit* field);
    void FieldLeft(QLineEdit* field);
    void mskDataInizioExit();
    void mskDataFineExit();
    void CheckDateOnExit(QLineEdit* field);
    void btnExportClick();
    void btnExitClick();
    void ApplicationEvents1Exception(const std::exception& error);

    ExportWindowServices services_;
    QString textOnEntry_;              // the text of the field being edited when it was entered
    QLineEdit* refocusing_ = nullptr;  // the field given the focus back after a refused exit
    bool refusedExit_ = false;         // from a refused exit until its message has been answered
};
