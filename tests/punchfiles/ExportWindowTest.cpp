// The export window driven through its real widgets offscreen: the export
// with its dialogs over a fixture transactions file, the date fields through
// real key presses, and the application-wide error handler.
#include "OtherUser.h"
#include "WindowFixture.h"

#include "common/FileHelpers.h"
#include "config/GlobalVar.h"
#include "platform/ErrorDispatcher.h"
#include "punchfiles/ExportWindow.h"
#include "punchfiles/TerminalStatus.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

std::string Line(const char* date, const char* badge) {
    return std::string(date) + ",080000,1,000," + badge + ",00,0,1,T01,AA-BB-CC-DD-EE-FF\r\n";
}

// Six lines in file order: 29 Feb, 1 Mar, a line with no date, 31 Mar, 1 Apr, 15 Mar. The range
// 01/03–31/03 keeps badges 2, 3 and 5 in file order, not date order, which is the `march` text
// exportsTheRange_data expects. The dateless line must be skipped without stopping the export.
const std::string kFixture = Line("20240229", "1") + Line("20240301", "2") + "no date here\r\n" +
                             Line("20240331", "3") + Line("20240401", "4") + Line("20240315", "5");

// Tests read the palette's text color, which the date check sets to red for a full but impossible
// date and back to black for a valid one.
QColor TextColor(const QLineEdit* field) { return field->palette().color(QPalette::Text); }

}  // namespace

// Inheriting WindowFixture gives the test dialogs, errors, env, systemLog, Find, Click and
// Messages. QtTest runs each private slot as a test, with init before it and cleanup after it.
class ExportWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    RecordingFileManager files;
    // Recreated in init, so a test that moves the program's paths, as
    // refusesToWriteOntoTheProgramsOwnFiles does, leaves nothing behind for the next one.
    GlobalVar g;
    // Passed to the window's services. Tests check it is visible after Indietro and stays hidden
    // when leaving is refused.
    QWidget mainWindow;
    // Built in init from the fixture's dialogs and errors and from files and g. cleanup destroys
    // it before TearDownWindows, while those objects still exist.
    std::unique_ptr<ExportWindow> window;

    // For example, Tmp("out.txt") is "<tmp>/out.txt" inside the per-test temporary folder.
    std::string Tmp(const std::string& name) const { return env->tmp() + "/" + name; }
    // Looks a line edit up by its object name, such as "mskDataInizio" or "mskDataFine".
    QLineEdit* Field(const char* name) { return Find<QLineEdit>(window.get(), name); }
    // Exports March 2024 to `target`, the name the save dialog gives.
    void ExportMarchTo(const std::string& target) {
        // The scripted dialog answers the next save-file request with this name.
        dialogs->fileNames = {QString::fromStdString(target)};
        Field("mskDataInizio")->setText("01/03/2024");
        Field("mskDataFine")->setText("31/03/2024");
        window->show();
        // Showing the window leaves Esporta disabled even when both fields hold valid dates, as
        // the end of dateFieldsThroughKeyPresses checks. It is therefore enabled by hand, after
        // show, before the click.
        Find<QPushButton>(window.get(), "btnExport")->setEnabled(true);
        Find<QPushButton>(window.get(), "btnExport")->click();
    }
    // The export's private folders still in the temporary folder.
    std::vector<std::string> WorkingCopies() const {
        // An empty result means the export removed its private folder, whether it succeeded,
        // failed or was cancelled.
        std::vector<std::string> left;
        for (const std::string& name : FolderEntries(env->tmp()))
            if (name.starts_with("quorvel-export-")) left.push_back(name);
        return left;
    }

    // Types into a field from its start, as a person does after clicking it.
    void Type(QLineEdit* field, const QString& keys) {
        // Focus arrives through events, so QTRY_VERIFY waits for it. Home then puts the cursor at
        // the mask's first place, whatever position focus left it at.
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, keys);
    }
    // Tab moves focus away, which runs the field's check on leaving.
    void Leave(QLineEdit* field) { QTest::keyClick(field, Qt::Key_Tab); }

private slots:
    // The transactions path is set but no file is written. Tests that need it write kFixture
    // themselves, and the rows without one check that the export creates it.
    void init() {
        SetUpWindows();
        files = RecordingFileManager{};
        g = GlobalVar{};
        g.PathTrsn = Tmp("transactions.txt");
        window = std::make_unique<ExportWindow>(ExportWindowServices{*dialogs, *errors, files, g, &mainWindow});
    }
    void cleanup() {
        window.reset();
        TearDownWindows();
    }

    // The window has a fixed title and position, and no close button or system menu, so Indietro
    // is the only way out.
    void startsAsDescribed() {
        QCOMPARE(window->windowTitle(), QString("Esporta Timbrature"));
        QCOMPARE(window->pos(), QPoint(200, 100));
        QVERIFY(!(window->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(Find<QGroupBox>(window.get(), "GroupBox1")->title(),
                 QString("DIGITARE L'INTERVALLO DI DATE DA ESPORTARE"));
        for (const char* name : {"mskDataInizio", "mskDataFine"}) {
            // An empty mask reads as blanks in every digit place, with the two slashes kept.
            QCOMPARE(ExportWindow::FieldText(Field(name)), std::string("  /  /    "));
            QVERIFY(Field(name)->font().bold());
            QVERIFY(!Field(name)->hasFrame());
        }
        QCOMPARE(Find<QPushButton>(window.get(), "btnExit")->text(), QString("Indietro"));
        QCOMPARE(Find<QPushButton>(window.get(), "btnExport")->text(), QString("Esporta"));
        // Tab from AL reaches Esporta before Indietro.
        QCOMPARE(Field("mskDataFine")->nextInFocusChain(), Find<QPushButton>(window.get(), "btnExport"));
        QCOMPARE(Find<QPushButton>(window.get(), "btnExport")->nextInFocusChain(),
                 Find<QPushButton>(window.get(), "btnExit"));
    }

    // Each row sets a range, whether a transactions file exists, the dialog's answer, any old
    // target content and the overwrite answer. It also gives the messages and target content
    // expected afterwards.
    void exportsTheRange_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("trsnExists");
        QTest::addColumn<QString>("target");     // the name the dialog gives; "" cancels
        QTest::addColumn<QString>("oldTarget");  // content of a file already there; "" none
        QTest::addColumn<bool>("replace");       // the answer to the overwrite question
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("saved");  // the target's content afterwards
        const QString march =
            QString::fromStdString(Line("20240301", "2") + Line("20240331", "3") + Line("20240315", "5"));
        const QStringList done3{"Operazione completata: 3 timbrature esportate"};
        const QStringList done0{"Operazione completata: 0 timbrature esportate"};
        QTest::newRow("March, a line without a date skipped") << "01/03/2024"
                                                              << "31/03/2024" << true << "out.txt"
                                                              << "" << false << done3 << march;
        QTest::newRow("a single day") << "01/04/2024"
                                      << "01/04/2024" << true << "out.txt"
                                      << "" << false << QStringList{"Operazione completata: 1 timbrature esportate"}
                                      << QString::fromStdString(Line("20240401", "4"));
        // No line matches a reversed range, yet the export still completes: it reports 0 and
        // writes an empty target.
        QTest::newRow("first date after the last") << "31/03/2024"
                                                   << "01/03/2024" << true << "out.txt"
                                                   << "" << false << done0 << "";
        QTest::newRow("no transactions file: an empty one, 0 lines") << "01/03/2024"
                                                                     << "31/03/2024" << false << "out.txt"
                                                                     << "" << false << done0 << "";
        // The target already exists, so the window asks its own overwrite question. Refusing ends
        // with the cancellation message and the old bytes kept.
        QTest::newRow("existing file, replacement refused, then Cancel")
            << "01/03/2024"
            << "31/03/2024" << true << "out.txt"
            << "old" << false << QStringList{"Operazione Ammullata"} << "old";
        QTest::newRow("existing file, replacement agreed") << "01/03/2024"
                                                           << "31/03/2024" << true << "out.txt"
                                                           << "old" << true << done3 << march;
        // The folder "no-folder" does not exist under tmp, so saving to it fails.
        QTest::newRow("copy fails") << "01/03/2024"
                                    << "31/03/2024" << true << "no-folder/out.txt"
                                    << "" << false << QStringList{"ERRORE: impossibile salvare il file esportato"}
                                    << "";
        QTest::newRow("Cancel") << "01/03/2024"
                                << "31/03/2024" << true << ""
                                << "" << false << QStringList{"Operazione Ammullata"} << "";
    }
    void exportsTheRange() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(bool, trsnExists);
        QFETCH(QString, target);
        QFETCH(QString, oldTarget);
        QFETCH(bool, replace);
        QFETCH(QStringList, messages);
        QFETCH(QString, saved);
        if (trsnExists) WriteFileBytes(g.PathTrsn, kFixture);
        // An empty target stays an empty path, which the scripted dialog returns as a cancel. Any
        // other target goes inside tmp.
        const std::string targetPath = target.isEmpty() ? std::string() : Tmp(target.toStdString());
        if (!oldTarget.isEmpty()) WriteFileBytes(targetPath, oldTarget.toStdString());
        dialogs->fileNames = {QString::fromStdString(targetPath)};
        dialogs->questionAnswers = {replace};
        Field("mskDataInizio")->setText(first);
        Field("mskDataFine")->setText(last);

        window->show();
        Find<QPushButton>(window.get(), "btnExport")->setEnabled(true);
        Find<QPushButton>(window.get(), "btnExport")->click();

        QCOMPARE(Messages(), messages);
        // The question is asked exactly once when an old target exists, and never otherwise.
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Question).size(), oldTarget.isEmpty() ? 0 : 1);
        QVERIFY(fs::exists(g.PathTrsn));  // a missing one was created
        // at(0) throws if no save dialog was opened, so every row, Cancel included, must have
        // asked for a file name once.
        const FileDialogRequest& request = dialogs->fileRequests.at(0);
        QCOMPARE(request.title, QString("Salvataggio timbrature esportate"));
        QCOMPARE(request.filters, QStringList{"Text file (*.txt)"});
        QCOMPARE(request.defaultSuffix, QString("txt"));
        // The request asks the dialog to confirm overwriting, even though the window asks its own
        // question as well.
        QVERIFY(request.confirmOverwrite);
        // The first message decides the check. Completed exports and refused overwrites compare
        // the target's bytes. Failures and cancels without an old file must leave no target at
        // all.
        const bool completed = messages.first().startsWith("Operazione completata");
        if (completed || !oldTarget.isEmpty()) QCOMPARE(QString::fromStdString(ReadFileBytes(targetPath)), saved);
        else if (!targetPath.empty()) QVERIFY(!fs::exists(targetPath));
        // Only a completed export asks the file manager to show the saved file, recorded as "show
        // <path>".
        QCOMPARE(files.calls, completed ? std::vector<std::string>{"show " + targetPath} : std::vector<std::string>{});
        // The working copy and its private folder are gone, whatever happened.
        QCOMPARE(WorkingCopies(), std::vector<std::string>{});
        // No file named transactions_export.txt may be left beside the working copies.
        QVERIFY(!fs::exists(Tmp("transactions_export.txt")));
        // No row sends anything to the system log.
        QVERIFY(systemLog.lines.empty());
    }

    // On a PC shared by several people, a file or a link that another user
    // put in the shared temporary folder under the working copy's old name
    // is neither read nor changed.
    void exportLeavesWhatOthersPutInTheTemporaryFolder() {
        // A world-writable folder with the sticky bit, like /tmp, lets anyone create entries there
        // but only their owner remove or rename them.
        fs::permissions(env->tmp(), fs::perms::all | fs::perms::sticky_bit);  // as /tmp
        WriteFileBytes(g.PathTrsn, kFixture);
        const std::string planted = Tmp("transactions_export.txt");
        const std::string victim = Tmp("victim.txt");
        WriteFileBytes(victim, "victim");
        // The first round plants a plain file holding an extra punch, badge 66666. The second
        // round plants a symlink to victim.txt under the same name.
        for (bool link : {false, true}) {
            if (link) {
                // create_symlink fails on an existing path, so the planted file goes first.
                fs::remove(planted);
                fs::create_symlink(victim, planted);
            } else {
                WriteFileBytes(planted, Line("20240301", "66666"));
                // Under root, the planted file is handed to another user, so it really belongs to
                // someone else.
                if (RunningAsRoot()) QVERIFY(GiveToOtherUser(planted));
            }
            const std::string target = Tmp(link ? "b.txt" : "a.txt");
            ExportMarchTo(target);
            // The target holds only the three March lines of transactions.txt and no badge 66666,
            // so the planted file was never read.
            QCOMPARE(ReadFileBytes(target), Line("20240301", "2") + Line("20240331", "3") + Line("20240315", "5"));
        }
        // The link is still there and victim.txt is unchanged, so nothing was written through the
        // link.
        QVERIFY(fs::is_symlink(planted));
        QCOMPARE(ReadFileBytes(victim), std::string("victim"));
        // One completion message per round, both reporting 3 lines.
        QCOMPARE(Messages(), QStringList(2, "Operazione completata: 3 timbrature esportate"));
        QCOMPARE(WorkingCopies(), std::vector<std::string>{});
    }

    // Whatever path the dialog gives for a file of the program's own, the
    // export refuses and the file stays byte for byte.
    void refusesToWriteOntoTheProgramsOwnFiles() {
        // All of the program's files move under tmp/data, so the cases below can reach them by
        // many kinds of path.
        const std::string data = MakeFolder(Tmp("data"));
        g.DirIni = data;
        g.PathIni = data + "/setup.ini";
        g.PathBadge = data + "/badge.txt";
        g.PathTrsn = data + "/transactions.txt";
        MakeFolder(data + "/sub");
        // link.txt and linked-folder reach the transactions file through a file link and through a
        // folder link.
        fs::create_symlink(g.PathTrsn, Tmp("link.txt"));
        fs::create_directory_symlink(data, Tmp("linked-folder"));
        // The path is taken relative to the current working directory, so the dialog hands back a
        // relative name.
        const std::string relative = fs::relative(g.PathTrsn).string();
        struct Case {
            const char* label;
            std::string chosen;
            bool sendingFile = true;  // a sending file exists
        };
        const std::vector<Case> cases = {
            {"the transactions file", g.PathTrsn},
            {"through \"..\"", data + "/sub/../transactions.txt"},
            {"a relative path", relative},
            {"a link to it", Tmp("link.txt")},
            {"through a linked folder", Tmp("linked-folder/transactions.txt")},
            {"the sending file", g.PathTrsn + ".sending"},
            {"the sending file while there is none", data + "/sub/../transactions.txt.sending", false},
            {"setup.ini", g.PathIni},
            {"badge.txt", g.PathBadge},
            {"the lock file", g.PathTrsn + ".lock"},
            {"the status file", StatusFilePath(GetUserDataDir())},
        };
        const std::string lines = Line("20240301", "2");
        window->show();
        for (const Case& c : cases) {
            // Before each case, each of the program's files is rewritten with a March line
            // followed by its own path. Every file then has distinct bytes, and a change made in
            // an earlier case cannot hide.
            for (const std::string& own :
                 {g.PathTrsn, g.PathIni, g.PathBadge, g.PathTrsn + ".lock", StatusFilePath(GetUserDataDir())})
                WriteFileBytes(own, lines + own);
            fs::remove(g.PathTrsn + ".sending");
            if (c.sendingFile) WriteFileBytes(g.PathTrsn + ".sending", "sending\r\n");
            // When there is no sending file, `before` stays empty and the check becomes that no
            // file appears.
            const std::string before = c.sendingFile ? ReadFileBytes(c.chosen) : std::string();
            dialogs->shown.clear();
            dialogs->fileNames = {QString::fromStdString(c.chosen)};
            // The overwrite question is answered yes, so the refusal cannot come from that answer.
            dialogs->questionAnswers = {true};
            Field("mskDataInizio")->setText("01/03/2024");
            Field("mskDataFine")->setText("31/03/2024");
            Find<QPushButton>(window.get(), "btnExport")->setEnabled(true);
            Find<QPushButton>(window.get(), "btnExport")->click();

            QVERIFY2(Messages() == QStringList{"ERRORE: impossibile salvare il file esportato"}, c.label);
            if (c.sendingFile) QVERIFY2(ReadFileBytes(c.chosen) == before, c.label);
            else QVERIFY2(!fs::exists(c.chosen), c.label);
        }
        // No case completed, so no file was ever shown.
        QVERIFY(files.calls.empty());
    }

    // Killed exports left hidden partial copies beside the chosen file; the
    // next export to that name removes them.
    void removesWhatKilledExportsLeft() {
        WriteFileBytes(g.PathTrsn, kFixture);
        const std::string target = Tmp("out.txt");
        // Two hidden partial copies named "." + target + "." + six characters are planted. A third
        // belongs to another name, other.txt, and must survive.
        for (const char* left : {".out.txt.AbC123", ".out.txt.x9Y8z7"}) WriteFileBytes(Tmp(left), "partial");
        WriteFileBytes(Tmp(".other.txt.AbC123"), "not ours");
        ExportMarchTo(target);

        QCOMPARE(Messages(), QStringList{"Operazione completata: 3 timbrature esportate"});
        QVERIFY(!fs::exists(Tmp(".out.txt.AbC123")));
        QVERIFY(!fs::exists(Tmp(".out.txt.x9Y8z7")));
        QVERIFY(fs::exists(Tmp(".other.txt.AbC123")));
    }

    // Only the start date is set, so the export stops at once with the message asking for the
    // range.
    void exportStopsEarlyWithoutADateOrWithABlankDay() {
        WriteFileBytes(g.PathTrsn, kFixture);
        window->show();
        auto* button = Find<QPushButton>(window.get(), "btnExport");
        Field("mskDataInizio")->setText("01/03/2024");
        button->setEnabled(true);
        button->click();
        QCOMPARE(Messages(), QStringList{"Inserire intervallo di date per esportazione"});

        // A blank in the day: no number, the export ends without a word on
        // screen and leaves a line in the system log.
        dialogs->shown.clear();
        // The day has a blank. The logged text "202403 1" shows the date joined as year, month and
        // day with the blank kept, which fails the integer parse.
        Field("mskDataFine")->setText("_1/03/2024");
        button->click();
        QVERIFY(dialogs->shown.empty());
        QCOMPARE(systemLog.lines, std::vector<std::string>{"error not shown: '202403 1' is not a valid integer value"});
        // Even this failed export leaves no private folder.
        QCOMPARE(WorkingCopies(), std::vector<std::string>{});
    }

    void dateFieldsThroughKeyPresses() {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* button = Find<QPushButton>(window.get(), "btnExport");
        // Esporta starts disabled because both fields are still empty.
        QVERIFY(!button->isEnabled());

        // A two-digit year: a message, the focus stays, Esc gives the entry text back.
        for (const char* name : {"mskDataInizio", "mskDataFine"}) {
            dialogs->shown.clear();
            QLineEdit* field = Field(name);
            // "010324" fills the day, the month and only two digits of the year.
            Type(field, "010324");
            Leave(field);
            // The message comes from the check on leaving, through the event loop, so QTRY waits
            // for it. Focus is held in the field.
            QTRY_COMPARE(Messages(), QStringList{"Data Non Corretta : Premere ESC per annullare"});
            QVERIFY(field->hasFocus());
            QTest::keyClick(field, Qt::Key_Escape);
            QCOMPARE(ExportWindow::FieldText(field), std::string("  /  /    "));
            // After Esc the text matches what the field held on entry, so leaving is allowed
            // without a second message.
            Leave(field);  // unchanged now: it may be left
            QTRY_VERIFY(!field->hasFocus());
            QCOMPARE(Messages().size(), 1);
        }

        QLineEdit* first = Field("mskDataInizio");
        dialogs->shown.clear();
        // 31 February 2024 does not exist. A full but impossible date turns red and disables
        // Esporta, with no message, unlike a half-typed one.
        Type(first, "31022024");
        Leave(first);
        QCOMPARE(TextColor(first), QColor(255, 0, 0));
        QVERIFY(!button->isEnabled());
        // Typing from Home overwrites the previous digits. 28 February is valid, so the text turns
        // black and Esporta is enabled.
        Type(first, "28022024");
        Leave(first);
        QCOMPARE(TextColor(first), QColor(0, 0, 0));
        QVERIFY(button->isEnabled());
        QVERIFY(Messages().isEmpty());

        // A blank in the day is no date.
        Type(first, "01032024");
        // Home then Delete blanks the day's first digit, giving " 1/03/2024", which counts as no
        // date on leaving.
        QTest::keyClick(first, Qt::Key_Home);
        QTest::keyClick(first, Qt::Key_Delete);
        QCOMPARE(ExportWindow::FieldText(first), std::string(" 1/03/2024"));
        Leave(first);
        QCOMPARE(TextColor(first), QColor(255, 0, 0));
        QVERIFY(!button->isEnabled());

        // The texts stay between showings; Esporta starts disabled each time.
        Type(first, "05032024");
        Leave(first);
        QVERIFY(button->isEnabled());
        // Indietro hides the window and shows mainWindow. Showing the window again keeps the text
        // but disables Esporta.
        Find<QPushButton>(window.get(), "btnExit")->click();
        QVERIFY(!window->isVisible());
        QVERIFY(mainWindow.isVisible());
        window->show();
        QVERIFY(!button->isEnabled());
        QCOMPARE(ExportWindow::FieldText(first), std::string("05/03/2024"));
    }

    // Typing right after the window opened, or after a click in the empty
    // part of a field, fills the mask from its first free place.
    void datesTypedWhereTheCursorLands() {
        // Type is not used here: the first field must already have focus when the window opens.
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* first = Field("mskDataInizio");
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClicks(first, "01032024");
        QCOMPARE(ExportWindow::FieldText(first), std::string("01/03/2024"));
        // Esc empties it again, and typing starts over from its first place.
        QTest::keyClick(first, Qt::Key_Escape);
        QTest::keyClicks(first, "0103");
        QCOMPARE(ExportWindow::FieldText(first), std::string("01/03/    "));
        QTest::keyClicks(first, "2024");

        QLineEdit* last = Field("mskDataFine");
        // The click lands near the right edge, in the mask's blank part. The keys still fill from
        // the first free place, and after the second click the year follows the month.
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() - 3, last->height() / 2));
        QTRY_VERIFY(last->hasFocus());
        QTest::keyClicks(last, "3103");
        QCOMPARE(ExportWindow::FieldText(last), std::string("31/03/    "));
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() - 3, last->height() / 2));
        QTest::keyClicks(last, "2024");
        QCOMPARE(ExportWindow::FieldText(last), std::string("31/03/2024"));
    }

    // Leaving a half-typed date with a click on Indietro or Esporta keeps
    // the window, the focus and the click from happening.
    void refusedExitStopsTheClick_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Indietro") << "btnExit";
        QTest::newRow("Esporta") << "btnExport";
    }
    void refusedExitStopsTheClick() {
        QFETCH(QString, button);
        // mainWindow is hidden first, so a click on Indietro that went through would show up as
        // mainWindow becoming visible.
        mainWindow.hide();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* last = Field("mskDataFine");
        // A valid end date enables Esporta, so the Esporta row tests a click that is refused, not
        // a button that is disabled.
        Type(last, "01012024");
        Leave(last);
        QLineEdit* first = Field("mskDataInizio");
        // The start date is left half typed while its field has focus.
        Type(first, "0103");
        QVERIFY(Find<QPushButton>(window.get(), "btnExport")->isEnabled());
        Click(window.get(), button.toLatin1().constData());
        QTRY_COMPARE(Messages(), QStringList{"Data Non Corretta : Premere ESC per annullare"});
        QVERIFY(window->isVisible());
        QVERIFY(!mainWindow.isVisible());
        QTRY_VERIFY(first->hasFocus());
        // No save dialog was opened, so a click on Esporta never reached the export.
        QVERIFY(dialogs->Texts(ScriptedDialogs::Kind::SaveFile).isEmpty());
        // Esc gives the text back; then the click goes through.
        QTest::keyClick(first, Qt::Key_Escape);
        // Once Esc has given the empty text back, leaving is allowed and Indietro hides the
        // window.
        Click(window.get(), "btnExit");
        QVERIFY(!window->isVisible());
    }

    void droppedErrorsShowNothingAndReachTheLog() {
        // The test expects both errors kept out of dialogs and logged as "error not shown: " plus
        // their text. The CR LF in the first message becomes two spaces, as in "10061
        // Connection".
        Guarded(*errors, [] { throw std::runtime_error("Socket Error # 10061\r\nConnection refused"); });
        QLineEdit other;
        // The error names a field in no shown window, so its date message is dropped like any
        // other error.
        Guarded(*errors, [&other] { throw EDBEditError(&other, "Data Non Corretta : Premere ESC per annullare"); });
        QVERIFY(dialogs->shown.empty());
        QCOMPARE(systemLog.lines,
                 (std::vector<std::string>{"error not shown: Socket Error # 10061  Connection refused",
                                           "error not shown: Data Non Corretta : Premere ESC per annullare"}));
    }
};

QTEST_MAIN(ExportWindowTest)
#include "ExportWindowTest.moc"
