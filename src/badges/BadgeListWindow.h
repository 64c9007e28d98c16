#pragma once
// "Quorvel - Lista badge": the list of valid badges in a grid (row 0 the
// header, selectable like any other row), a panel with one employee's data
// and INSERISCI / MODIFICA / CANCELLA, and a menu for a new entry, importing
// a list from a text file and clearing the list. Every change is saved at
// once and the grid is reloaded from the file. The decisions are in the
// Qt-free BadgeList and BadgeFile; this window shows their outcome.
#include "badges/BadgeList.h"
#include "platform/LazyWindow.h"

#include <QMainWindow>

#include <functional>
#include <string>

class Dialogs;
class ErrorDispatcher;
struct GlobalVar;

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

class BadgeGridModel;

// What the badge list window works with; every reference must outlive it.
struct BadgeListWindowServices {
    Dialogs& dialogs;
    ErrorDispatcher& errors;
    const ::GlobalVar& GlobalVar;  // the main window's settings: PathBadge, read at each use
    QWidget* mainWindow;           // shown again on closing, unless the wizard is visible
    QWidget* wizard;
};

class BadgeListWindow : public BuiltOnFirstShow<QMainWindow> {
    Q_OBJECT
public:
    // Creates the window hidden and runs FormCreate (places it); the grid
    // and the panel are built before it is first shown (EnsureBuilt).
    explicit BadgeListWindow(BadgeListWindowServices services, QWidget* parent = nullptr);
    ~BadgeListWindow() override;

    // The rest of the window's creation: reads the list (a missing file is
    // made) and enables the grid only when the file is usable; "ERRORE:
    // impossibile aprire il file" when it fails to open, and a read error in
    // the stop-icon error box, as during the creation of the windows. The
    // program runs it once the main window has painted, so the reading never
    // delays the first paint; runs once, and the first showing runs it when
    // it has not run yet.
    void LoadAtStart();

    // Fills the grid from the badge file ("ERRORE: impossibile aprire il
    // file" when it is not usable) and leaves the header row current; with
    // `readAlready`, from that text of the file (ReadBadgeFile's) and its
    // line starts.
    void LoadStrGrid(BadgeText* readAlready = nullptr);
    // What the grid holds.
    const BadgeGrid& Grid() const;

    QTableView* strGrid;
    QGroupBox* GroupBox1;  // "DATI DEL DIPENDENTE": the chosen employee's fields
    QLabel* Label1;        // "BADGE"
    QLineEdit* edtDipCod;
    QLabel* Label2;  // "COGNOME"
    QLineEdit* edtDipLastN;
    QLabel* Label3;  // "NOME"
    QLineEdit* edtDipFirstN;
    QPushButton* btnInsertDip;
    QPushButton* btnModifyDip;
    QPushButton* btnDeleteDip;

    // MainMenu1
    QMenu* Dipendenti1;         // "Badge"
    QAction* Nuovo1;            // "Nuovo": empty fields for a new badge
    QMenu* Opzioni1;            // "Opzioni"
    QAction* Importadafile1;    // "Importa da file"
    QAction* Cancellalalista1;  // "Cancella la lista"

protected:
    void BuildWindow() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    QWidget* BuildPanel();

    void FormCreate();
    void FormShow(BadgeText* readAlready = nullptr);
    void FormClose();
    void strGridClick();
    void btnInsertDipClick();
    void btnModifyDipClick();
    void btnDeleteDipClick();
    void Nuovo1Click();
    void btnImportClick();  // the menu's "Importa da file"
    void Cancellalalista1Click();

    // Runs a change of the grid that saves it; true when it was saved.
    // Otherwise shows why: the unusable file, the code already listed, or the
    // failed save, after which the grid shows again what the file holds, with
    // `row` current.
    bool Saved(const std::function<BadgeEdit(BadgeGrid&)>& edit, const std::string& code, int row);
    BadgeFields Fields() const;
    void ClearFields();
    void SetInsertState();
    void SetEditState();
    int CurrentRow() const;
    // Makes the row current; strGridClick runs only when `click` is true.
    void SelectRow(int row, bool click);
    // Finds where the list's rows begin before the view first asks; a
    // failure shows its error box and leaves one row.
    void FindRows();
    void Show(const std::string& text);
    const std::string& PathBadge() const;

    BadgeListWindowServices services_;
    BadgeGridModel* model_;
    bool selecting_ = false;   // the window itself is moving the current row
    bool gridEnabled_ = true;  // what LoadAtStart found, for a grid built later
    bool startLoadPending_ = true;
};
