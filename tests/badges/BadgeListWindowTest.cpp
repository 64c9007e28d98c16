// The badge list window driven through its real widgets, offscreen.
#include "badges/BadgeListWindow.h"

#include "FileSizeLimit.h"
#include "MemoryLimit.h"
#include "WindowFixture.h"

#include "config/GlobalVar.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

// Two badges in the form the list is saved in, each line ending CR CR LF; tests compare File()
// with it to show that a refused or failed change left the file untouched.
const char kList[] = "123;ROSSI;MARIO\r\r\n456;VERDI;ANNA\r\r\n";

}  // namespace

// Each private slot is one test, and QtTest calls init before and cleanup after each, so every
// test starts from fresh settings and freshly built windows; dialogs, errors, installation, env
// and Messages() are not declared here and are used as the fixture gives them.
class BadgeListWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    GlobalVar g;
    // Both are handed to the window so that, after it closes, the tests can check which of the two
    // is visible.
    std::unique_ptr<QWidget> mainWindow, wizard;
    // The window holds raw pointers to mainWindow and wizard, so cleanup destroys it before them.
    std::unique_ptr<BadgeListWindow> form;

    // The settings of a first start; the badge file holds `list` (none when
    // null). The window is created and, as the program does once the main
    // window has painted, reads the list.
    void Create(const char* list) {
        // Create splits into CreateOnly plus LoadAtStart so that
        // listIsReadOnceByTheStartsReadingOrTheFirstShowing can check that building the window
        // alone reads nothing.
        CreateOnly(list);
        form->LoadAtStart();
    }
    void CreateOnly(const char* list) {
        // The settings decide g.PathBadge, so they must be loaded before the list is written
        // there.
        LoadGlobalVar(g, installation);
        // With a null list no file is written, which lets tests see whether a reading creates one.
        if (list) WriteFileBytes(g.PathBadge, list);
        mainWindow = std::make_unique<QWidget>();
        wizard = std::make_unique<QWidget>();
        // The scripted dialogs and error sink receive every box the window opens, so nothing
        // blocks and the tests read the texts afterwards.
        form = std::make_unique<BadgeListWindow>(
            BadgeListWindowServices{*dialogs, *errors, g, mainWindow.get(), wizard.get()});
    }
    void Open(const char* list) {
        Create(list);
        form->show();
    }

    template <class T>
    T* Control(const char* name) {
        return Find<T>(form.get(), name);
    }
    // The grid is looked up by its object name, as every control is.
    QTableView* Grid() { return Control<QTableView>("strGrid"); }
    void Click(const char* button) { ::Click(form.get(), button); }
    // Model row 0 is the header row BADGE;COGNOME;NOME, so the first badge is row 1; the click
    // lands on the centre of the row's first cell.
    void ClickRow(int row) {
        QTableView* grid = Grid();
        // Mouse events go to the viewport, not to the view itself, which is why the viewport is
        // the target.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    }
    // In these tests the typed text ends up as the field's whole content: typing 456 into a field
    // that held 123 leaves 456.
    void Type(const char* edit, const QString& text) { ::Type(form.get(), edit, text); }

    // Every row as the grid shows it, cells joined by ";".
    QStringList Rows() {
        // This reads the model, not the file, so it shows what the window displays even when the
        // file has changed since.
        QAbstractItemModel* model = Grid()->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            // Exactly three columns are read; an empty cell leaves two bare separators, so an
            // unfilled row reads ";;".
            for (int c = 0; c < 3; ++c) cells << model->index(r, c).data().toString();
            rows << cells.join(';');
        }
        return rows;
    }
    // This is the view's current index, the row a click or arrow key moved to.
    int CurrentRow() { return Grid()->currentIndex().row(); }
    // "insert", "edit" or "none", by the buttons shown; inconsistent sets are spelled out.
    QString State() {
        // The mode is told only by the buttons on show: insert mode shows just the insert button,
        // edit mode shows modify and delete.
        const bool insert = Control<QPushButton>("btnInsertDip")->isVisible();
        const bool modify = Control<QPushButton>("btnModifyDip")->isVisible();
        const bool remove = Control<QPushButton>("btnDeleteDip")->isVisible();
        if (insert && !modify && !remove) return "insert";
        if (!insert && modify && remove) return "edit";
        if (!insert && !modify && !remove) return "none";
        return QString("insert=%1 modify=%2 delete=%3").arg(insert).arg(modify).arg(remove);
    }
    // Always in the order code, surname, first name.
    QStringList Fields() {
        return {Control<QLineEdit>("edtDipCod")->text(), Control<QLineEdit>("edtDipLastN")->text(),
                Control<QLineEdit>("edtDipFirstN")->text()};
    }
    // Raw bytes, so that line ends and non-ASCII bytes such as 0xF2 are compared exactly.
    std::string File() { return ReadFileBytes(g.PathBadge); }

private slots:
    void init() {
        SetUpWindows();
        // Resetting g keeps a path or setting from one test out of the next.
        g = GlobalVar{};
    }
    // Order matters: the window goes first, since it points at the two widgets.
    void cleanup() {
        form.reset();
        mainWindow.reset();
        wizard.reset();
        TearDownWindows();
    }

    // Create(nullptr) runs the start's reading, which makes an empty file; the list written
    // afterwards appears once the window is shown, because showing reads the file again.
    void firstOpeningShowsTheListInTheInsertState() {
        Create(nullptr);
        // Created at start: the list loaded (an empty file made), no button yet.
        QVERIFY(std::filesystem::exists(g.PathBadge));
        QCOMPARE(Rows(), QStringList{"BADGE;COGNOME;NOME"});
        WriteFileBytes(g.PathBadge, kList);
        form->show();
        QCOMPARE(form->windowTitle(), QString("Quorvel - Lista badge"));
        QCOMPARE(form->pos(), QPoint(200, 100));
        QCOMPARE(Control<QGroupBox>("GroupBox1")->title(), QString("DATI DEL DIPENDENTE"));
        QCOMPARE((QList<int>{Grid()->columnWidth(0), Grid()->columnWidth(1), Grid()->columnWidth(2)}),
                 (QList<int>{92, 132, 147}));
        QCOMPARE(Rows(), QStringList({"BADGE;COGNOME;NOME", "123;ROSSI;MARIO", "456;VERDI;ANNA"}));
        QVERIFY(Grid()->isEnabled());
        QCOMPARE(State(), QString("insert"));
        QCOMPARE(Fields(), QStringList({"", "", ""}));
        // No box is expected when the reading succeeds.
        QVERIFY(Messages().isEmpty());
    }

    void listIsReadOnceByTheStartsReadingOrTheFirstShowing() {
        // Creating the window reads nothing: the file is not even made.
        CreateOnly(nullptr);
        QVERIFY(!std::filesystem::exists(g.PathBadge));
        form->LoadAtStart();
        QVERIFY(std::filesystem::exists(g.PathBadge));
        WriteFileBytes(g.PathBadge, kList);
        // A second start reading is a no-op: the rows stay the header alone although the file now
        // holds two badges.
        form->LoadAtStart();  // once only
        QCOMPARE(Rows(), QStringList{"BADGE;COGNOME;NOME"});
        // A window shown before the start's reading (none ran) reads then,
        // and finds a file that cannot be used as that reading would.
        CreateOnly(kList);
        // A read-only list counts as unusable, just as LoadStrGrid refuses it.
        QCOMPARE(chmod(g.PathBadge.c_str(), 0444), 0);
        form->show();
        QVERIFY(!Grid()->isEnabled());
        QCOMPARE(Rows(), QStringList{";;"});  // nothing read
        QVERIFY(Messages().isEmpty());
        QCOMPARE(chmod(g.PathBadge.c_str(), 0644), 0);
        // Hiding and showing again makes a fresh reading, which now succeeds and enables the grid.
        form->hide();
        form->show();
        QVERIFY(Grid()->isEnabled());
        QCOMPARE(Rows(), QStringList({"BADGE;COGNOME;NOME", "123;ROSSI;MARIO", "456;VERDI;ANNA"}));
    }

    void rowsChosenByMouseOrKeyboardFillThePanel() {
        Open(kList);
        ClickRow(2);
        QCOMPARE(Fields(), QStringList({"456", "VERDI", "ANNA"}));
        QCOMPARE(State(), QString("edit"));
        // The header row is an ordinary row: choosing it empties the panel.
        ClickRow(0);
        QCOMPARE(CurrentRow(), 0);
        QCOMPARE(Fields(), QStringList({"", "", ""}));
        QCOMPARE(State(), QString("insert"));
        QTest::keyClick(Grid(), Qt::Key_Down);
        QCOMPARE(Fields(), QStringList({"123", "ROSSI", "MARIO"}));
        QCOMPARE(State(), QString("edit"));
        // Tab leaves the grid for the fields, not for its next cell.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Grid()->setFocus();
        QTest::keyClick(Grid(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Control<QLineEdit>("edtDipCod"));
        // Badge > Nuovo: an empty panel for a new entry, its code typed first.
        Grid()->setFocus();
        // Menu commands are reached through the object names of their actions.
        Trigger(form.get(), "Nuovo1");
        QCOMPARE(Fields(), QStringList({"", "", ""}));
        QCOMPARE(State(), QString("insert"));
        QCOMPARE(QApplication::focusWidget(), Control<QLineEdit>("edtDipCod"));
    }

    void codeFieldTakesDigitsOnlyElevenAtMost() {
        Open(kList);
        // Of 12a3-b45 678901234 only the digits 12345678901234 pass, and the field keeps the first
        // eleven, 12345678901; Backspace then drops the last one.
        Type("edtDipCod", "12a3-b45 678901234");
        QCOMPARE(Control<QLineEdit>("edtDipCod")->text(), QString("12345678901"));
        QTest::keyClick(Control<QLineEdit>("edtDipCod"), Qt::Key_Backspace);
        QCOMPARE(Control<QLineEdit>("edtDipCod")->text(), QString("1234567890"));
    }

    void insertStoresUpperCaseAndSelectsTheNewRow() {
        Open(kList);
        Type("edtDipCod", "789");
        Type("edtDipLastN", "bianchi nicolò");
        Type("edtDipFirstN", "luca");
        Click("btnInsertDip");
        // The success text has a space before the code, unlike the duplicate text BADGE123 GIA
        // ESISTENTE.
        QCOMPARE(Messages(), QStringList{"BADGE 789 INSERITO"});
        // Only a to z change case; ò is stored as typed (Windows-1252 0xF2).
        QCOMPARE(File(), std::string(kList) + "789;BIANCHI NICOL\xF2;LUCA\r\r\n");
        QCOMPARE(Rows().last(), QString("789;BIANCHI NICOLò;LUCA"));
        // Row 3 is the new badge: header at 0, the two listed badges at 1 and 2.
        QCOMPARE(CurrentRow(), 3);
        QCOMPARE(Fields(), QStringList({"789", "BIANCHI NICOLò", "LUCA"}));
        QCOMPARE(State(), QString("edit"));
    }

    void insertOfAListedCodeChangesNothing() {
        Open(kList);
        Type("edtDipCod", "123");
        Type("edtDipLastN", "ALTRO");
        Click("btnInsertDip");
        // A refused insert leaves the typed fields in place so they can be corrected.
        QCOMPARE(Messages(), QStringList{"BADGE123 GIA ESISTENTE"});
        QCOMPARE(File(), std::string(kList));
        QCOMPARE(Rows().size(), 3);
        QCOMPARE(Fields(), QStringList({"123", "ALTRO", ""}));
    }

    void emptyInsertShowsZeroAfterTheReload() {
        Open(kList);
        // All three fields are empty, so the line written is ";;" and the code in the message is
        // empty, giving two spaces.
        Click("btnInsertDip");
        QCOMPARE(Messages(), QStringList{"BADGE  INSERITO"});
        QCOMPARE(File(), std::string(kList) + ";;\r\r\n");
        QCOMPARE(Rows().last(), QString("0;;"));
        // The next save stores the "0" the grid shows.
        ClickRow(1);
        Type("edtDipFirstN", "MARIA");
        Click("btnModifyDip");
        // A save rewrites the whole list from the grid, so the empty code reloaded as 0 is written
        // as 0.
        QCOMPARE(File(), "123;ROSSI;MARIA\r\r\n456;VERDI;ANNA\r\r\n0;;\r\r\n");
    }

    void modifyOfTheNamesOnlyIsNotADuplicate() {
        Open(kList);
        ClickRow(1);
        Type("edtDipLastN", "rossini");
        // The code 123 is unchanged, so it is not looked up; were it looked up, the row would find
        // itself listed.
        Click("btnModifyDip");
        QCOMPARE(Messages(), QStringList{"BADGE 123 MODIFICATO"});
        QCOMPARE(File(), "123;ROSSINI;MARIO\r\r\n456;VERDI;ANNA\r\r\n");
        QCOMPARE(CurrentRow(), 1);
        QCOMPARE(Fields(), QStringList({"123", "ROSSINI", "MARIO"}));
        QCOMPARE(State(), QString("edit"));
    }

    void modifyIntoAListedCodeIsRefused() {
        Open(kList);
        ClickRow(2);
        Type("edtDipCod", "123");
        Click("btnModifyDip");
        QCOMPARE(Messages(), QStringList{"BADGE123 GIA ESISTENTE"});
        QCOMPARE(File(), std::string(kList));
        QCOMPARE(Rows(), QStringList({"BADGE;COGNOME;NOME", "123;ROSSI;MARIO", "456;VERDI;ANNA"}));
    }

    // A refused MODIFICA (a listed code, a file that cannot be written)
    // keeps the row current, so the corrected fields can be saved.
    void refusedModifyKeepsTheRowCurrent_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("expected");
        const QString modified = "123;ROSSI;MARIO\r\r\n456;BIANCHI;ANNA\r\r\n";
        QTest::newRow("listed code, then MODIFICA") << false << "btnModifyDip" << modified;
        QTest::newRow("listed code, then CANCELLA") << false << "btnDeleteDip" << "123;ROSSI;MARIO\r\r\n";
        QTest::newRow("read-only file, then MODIFICA") << true << "btnModifyDip" << modified;
    }
    // First a MODIFICA is refused, either because of a listed code or because of a read-only file;
    // then the file is made writable, the fields corrected, and the button in `then` pressed on
    // the same row.
    void refusedModifyKeepsTheRowCurrent() {
        QFETCH(bool, readOnly);
        QFETCH(QString, then);
        QFETCH(QString, expected);
        Open(kList);
        ClickRow(2);
        if (readOnly) QCOMPARE(chmod(g.PathBadge.c_str(), 0444), 0);
        else Type("edtDipCod", "123");
        Click("btnModifyDip");
        QCOMPARE(Messages().size(), 1);
        QCOMPARE(File(), std::string(kList));
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(State(), QString("edit"));

        QCOMPARE(chmod(g.PathBadge.c_str(), 0644), 0);
        Type("edtDipCod", "456");
        Type("edtDipLastN", "bianchi");
        // The temporary QByteArray from toLatin1 lives until Click returns, so the pointer stays
        // valid throughout.
        Click(then.toLatin1().constData());
        QCOMPARE(Messages().size(), 2);
        QCOMPARE(QString::fromStdString(File()), expected);
    }

    // No header is ever written, so removing the last badge leaves zero bytes.
    void deletingTheOnlyBadgeLeavesAnEmptyFile() {
        Open("123;ROSSI;MARIO\r\r\n");
        ClickRow(1);
        Click("btnDeleteDip");
        QCOMPARE(Messages(), QStringList{"BADGE 123 CANCELLATO"});
        QCOMPARE(File(), std::string());
        QCOMPARE(Rows(), QStringList{"BADGE;COGNOME;NOME"});
        QCOMPARE(State(), QString("insert"));
        QCOMPARE(Fields(), QStringList({"", "", ""}));
    }

    void reopeningStartsInTheInsertState() {
        Open(kList);
        ClickRow(1);
        // Closing and showing again resets the panel: insert mode, empty fields, row 0 current.
        form->close();
        // Not opened from the wizard: the main window comes back.
        QVERIFY(mainWindow->isVisible());
        form->show();
        QCOMPARE(State(), QString("insert"));
        QCOMPARE(Fields(), QStringList({"", "", ""}));
        QCOMPARE(CurrentRow(), 0);

        // Opened from the wizard: the wizard stays in front, the main window hidden.
        mainWindow->hide();
        wizard->show();
        form->close();
        QVERIFY(!mainWindow->isVisible());
        QVERIFY(wizard->isVisible());
    }

    void importCancelledAtEitherQuestionChangesNothing_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Cancel at the warning") << false;
        QTest::newRow("Cancel in the file dialog") << true;
    }
    void importCancelledAtEitherQuestionChangesNothing() {
        QFETCH(bool, confirm);
        Open(kList);
        ClickRow(1);
        // Answering false cancels at the warning; true passes the warning, and since no file name
        // is queued the file dialog gives none, which counts as a cancel.
        dialogs->questionAnswers.push_back(confirm);
        Trigger(form.get(), "Importadafile1");
        QCOMPARE(dialogs->shown[0].title, QString("Warning"));
        QCOMPARE(dialogs->shown[0].text, QString("Attenzione: la procedura cancellerà la lista attuale.\r\n\r\n"
                                                 "Vuoi proseguire con la operazione?"));
        QCOMPARE(dialogs->fileRequests.size(), std::size_t(confirm ? 1 : 0));
        if (confirm) {
            const FileDialogRequest& request = dialogs->fileRequests[0];
            QCOMPARE(request.filters, QStringList({"File di testo (*.txt)", "File csv (*.csv)"}));
            // Index 1 picks the csv filter of the two.
            QCOMPARE(request.selectedFilter, 1);
            QCOMPARE(request.folder, QDir::currentPath());
        }
        QVERIFY(Messages().isEmpty());
        QCOMPARE(File(), std::string(kList));
        // Row 1 was chosen before, so edit mode still showing proves the list was not reloaded.
        QCOMPARE(State(), QString("edit"));  // no reload either
    }

    void importReplacesTheListOnlyWhenTheFileWasRead() {
        Open(kList);
        const std::string source = env->tmp() + "/nuovi.csv";
        // Lines end with LF alone, one line is empty and one uses commas: the file gets CR LF
        // after each line, the grid skips the empty line, and 7,A,B stays one code with empty
        // names.
        WriteFileBytes(source, "9;NERI;PIO\n\n7,A,B\r\n");
        dialogs->questionAnswers = {true, true};
        // The second import is given a folder, which cannot be read as a file.
        dialogs->fileNames = {QString::fromStdString(source), QString::fromStdString(env->tmp())};  // then a folder
        Trigger(form.get(), "Importadafile1");
        QCOMPARE(Messages(), QStringList{"File importato con successo"});
        QCOMPARE(File(), "9;NERI;PIO\r\n\r\n7,A,B\r\n");
        QCOMPARE(Rows(), QStringList({"BADGE;COGNOME;NOME", "9;NERI;PIO", "7,A,B;;"}));
        QCOMPARE(State(), QString("insert"));

        // A file that cannot be read keeps the list, and says so.
        Trigger(form.get(), "Importadafile1");
        QCOMPARE(Messages().last(), QString("Errore nella importazione del file"));
        QCOMPARE(File(), "9;NERI;PIO\r\n\r\n7,A,B\r\n");
        QCOMPARE(Rows().size(), 3);
    }

    void clearingTwiceSaysClearedTwice() {
        Open(kList);
        // The second clear finds the empty file the first one made, and it is still reported as
        // cleared.
        Trigger(form.get(), "Cancellalalista1");
        Trigger(form.get(), "Cancellalalista1");
        QCOMPARE(Messages(), QStringList({"Lista Cancellata", "Lista Cancellata"}));
        QCOMPARE(File(), std::string());
        QCOMPARE(Rows(), QStringList{"BADGE;COGNOME;NOME"});
        // A read-only list is not deleted.
        WriteFileBytes(g.PathBadge, kList);
        QCOMPARE(chmod(g.PathBadge.c_str(), 0444), 0);
        Trigger(form.get(), "Cancellalalista1");
        QCOMPARE(Messages().last(), QString("ERRORE: impossibile cancellare il file"));
        QCOMPARE(File(), std::string(kList));
    }

    void listReadAtCreationShowsWhenTheFileIsNoLongerUsable() {
        Create(kList);
        // The start's reading has already filled the grid; showing finds the file unusable, so it
        // keeps the old rows and disables the grid.
        WriteFileBytes(g.PathBadge, "789;BIANCHI;LUCA\r\r\n");  // changed after the start, then made read-only
        QCOMPARE(chmod(g.PathBadge.c_str(), 0444), 0);
        form->show();
        QVERIFY(!Grid()->isEnabled());
        QCOMPARE(Rows(), QStringList({"BADGE;COGNOME;NOME", "123;ROSSI;MARIO", "456;VERDI;ANNA"}));
    }

    void unusableFileDisablesTheGridAndRefusesChanges() {
        Open(kList);
        QCOMPARE(chmod(g.PathBadge.c_str(), 0444), 0);
        form->hide();
        form->show();
        QVERIFY(!Grid()->isEnabled());
        // Finding the file unusable on showing opens no box; the error appears only when a change
        // is attempted.
        QVERIFY(Messages().isEmpty());
        Type("edtDipCod", "1");
        Click("btnInsertDip");
        QCOMPARE(Messages(), QStringList{"ERRORE: impossibile aprire il file"});
        QCOMPARE(File(), std::string(kList));
    }

    void listTooBigForTheMemoryLeftShowsTheReadErrorBox() {
        if (!kMemoryLimitWorks) QSKIP("no address-space limit under AddressSanitizer");
        // 64 MiB of one-digit badges: the text fits in what is left, the
        // places where its 32 Mi rows begin (8 bytes each) do not.
        LoadGlobalVar(g, installation);
        {
            std::string list;
            list.reserve(std::size_t{64} << 20);
            while (list.size() < list.capacity() - 1) list += "1\n";
            WriteFileBytes(g.PathBadge, list);
        }
        {
            // The limit is scoped so that it ends before the checks below allocate.
            const MemoryLimit limit(std::size_t{160} << 20);
            Create(nullptr);
            form->show();
        }
        const QStringList boxes = dialogs->Texts(ScriptedDialogs::Kind::Error);
        QVERIFY(!boxes.isEmpty());
        // More than one box may appear, from the start's reading and from the showing, and each
        // must carry the read error text.
        for (const QString& text : boxes) QCOMPARE(text, QString("Read error. Cannot allocate memory."));
        QCOMPARE(Rows(), QStringList{"1;;"});  // as a failed reading leaves the grid: one row
        QVERIFY(form->isVisible());
    }

    void failedSaveShowsWhyAndKeepsTheFile() {
        Open(kList);
        ClickRow(2);
        {
            // An 8-byte file size limit makes the rewrite of the list fail partway through; the
            // old file must keep its bytes.
            FileSizeLimit full(8);  // the disk fills up while the list is written
            Click("btnDeleteDip");
        }
        QCOMPARE(Messages(), QStringList{QString::fromStdString("Unable to write to " + g.PathBadge)});
        QCOMPARE(File(), std::string(kList));
        // The grid shows what the file holds, with the row still chosen.
        QCOMPARE(Rows().size(), 3);
        // Row 2 stays current, so the refused delete can be retried.
        QCOMPARE(CurrentRow(), 2);
        QCOMPARE(State(), QString("edit"));
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(BadgeListWindowTest)
#include "BadgeListWindowTest.moc"
