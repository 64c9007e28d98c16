// The first-run wizard driven through its real widgets, offscreen.
#include "setup/FirstRunWizard.h"

#include "StoredSettings.h"
#include "WindowFixture.h"

#include "config/GlobalVar.h"
#include "config/ScrambledIni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Runs each private slot between init and cleanup. It uses WindowFixture's dialogs, errors,
// startup and installation objects and the setup file on disk.
class FirstRunWizardTest : public QObject, WindowFixture {
    Q_OBJECT

    GlobalVar g;
    // Counts calls to the wizard's endProgram, so tests can check when the program would end.
    int ends = 0;
    // Plain widgets given to the wizard as the main and badge windows, whose visibility the tests
    // check.
    std::unique_ptr<QWidget> mainWindow, badges;
    std::unique_ptr<FirstRunWizard> form;

    // Settings as the main window leaves them at a first start, then changed;
    // the main window shown, then the wizard as the main window shows it.
    void Open(const std::function<void(GlobalVar&)>& change = [](GlobalVar&) {}) {
        // Loads the installation settings, applies the test's change, then saves them as startup
        // settings.
        LoadGlobalVar(g, installation);
        change(g);
        SaveGlobalVar(g, startup);
        // Clears the calls recorded during the save, so the list holds only what the wizard does.
        startup.applied.clear();
        mainWindow = std::make_unique<QWidget>();
        badges = std::make_unique<QWidget>();
        FirstRunWizardServices services{*dialogs, *errors, startup, g, mainWindow.get()};
        // Counts calls instead of ending the test process.
        services.endProgram = [this] { ++ends; };
        form = std::make_unique<FirstRunWizard>(services);
        // Button5 on page gb4 shows this window, as badgeButtonOpensTheListWithoutPassword checks.
        form->SetBadgeWindow(badges.get());
        mainWindow->show();
        form->show();
        QCoreApplication::processEvents();  // the queued request hides the main window
    }

    template <class T>
    T* Control(const char* name) {
        // Looks a child up by objectName under the wizard.
        return Find<T>(form.get(), name);
    }
    void Click(const char* button) { ::Click(form.get(), button); }
    void Type(const char* edit, const QString& text) { ::Type(form.get(), edit, text); }
    // The pages shown, by name.
    QStringList VisiblePages() {
        QStringList shown;
        // Checks pages in order gb1 to gb5, so the result lists them in that order.
        for (const char* page : {"gb1", "gb2", "gb3", "gb4", "gb5"})
            if (Control<QGroupBox>(page)->isVisible()) shown << page;
        return shown;
    }
    // Reads the key back from the setup file, so checks cover what was written to disk and not
    // only g.
    std::string Stored(const char* section, const char* key) { return StoredValue(SetupIni(), section, key); }

private slots:
    void init() {
        SetUpWindows();
        // Each test starts from empty settings and a zero end count.
        g = GlobalVar{};
        ends = 0;
    }
    void cleanup() {
        // The wizard holds the main window's pointer from its services, so it is destroyed first.
        form.reset();
        mainWindow.reset();
        badges.reset();
        TearDownWindows();
    }

    void firstStartShowsPageOneWithTheDefaults() {
        Open();
        QCOMPARE(form->windowTitle(), QString("Quorvel - Primo Avvio"));
        // Fixed position and page-1 geometry. The window is 30 wider and 30 taller than gb1, which
        // sits at 15,15.
        QCOMPARE(form->pos(), QPoint(200, 100));
        QCOMPARE(VisiblePages(), QStringList{"gb1"});
        QCOMPARE(Control<QGroupBox>("gb1")->geometry(), QRect(15, 15, 385, 169));
        QCOMPARE(form->size(), QSize(415, 199));
        QCOMPARE(Control<QGroupBox>("gb1")->title(), QString("PRIMA CONFIGURAZIONE DEL SOFTWARE"));
        QCOMPARE(Control<QTextEdit>("RichEdit1")->toPlainText(),
                 QString("BENVENUTI NEL PROGRAMMA DI REGISTRAZIONE DELLE \nTIMBRATURE DA PC.\n\n"
                         "IN QUESTA PRIMA FASE DI AVVIO È NECESSARIO CONTATTARE \n"
                         "IL TECNICO DELLA SOCIETA VELT PER LA CORRETTA \nINSTALLAZIONE DEL SOFTWARE. "));
        // The real program's test clicks ESCI at this point of the window.
        QCOMPARE(form->childAt(60, 162), static_cast<QWidget*>(Control<QPushButton>("btnPrev1")));
        QCOMPARE(Control<QPushButton>("btnPrev1")->text(), QString("ESCI"));

        // The default mode is Semionline, which fineWithoutChangesOnlyEndsFirstRunMode stores as
        // "1".
        QCOMPARE(Control<QComboBox>("cmbModalita")->currentText(), QString("Semionline"));
        QVERIFY(Control<QCheckBox>("chkCheckBadge")->isChecked());
        for (const char* edit : {"edtSeriale", "edtDatabase", "edtFTPDir"})
            QVERIFY(Control<QLineEdit>(edit)->text().isEmpty());
        // Opening the wizard requests SetAutoRun(1) exactly once.
        QCOMPARE(startup.applied, std::vector<std::string>{"SetAutoRun(1)"});
        // The request queued by the wizard has already hidden the main window after the event pass
        // in Open.
        QVERIFY(!mainWindow->isVisible());
        QVERIFY(form->isVisible());
    }

    void pagesMoveOneAtATimeAndKeepTheAnswers() {
        Open();
        Click("btnNext1");
        Type("edtSeriale", "000123");
        Click("btnNext2");
        // Page 3 sits at the top, so the window is 15 shorter than on page 1.
        QCOMPARE(Control<QGroupBox>("gb3")->geometry(), QRect(15, 0, 385, 169));
        QCOMPARE(form->size(), QSize(415, 184));
        // Index 2 is shown as "Offline".
        Control<QComboBox>("cmbModalita")->setCurrentIndex(2);
        Type("edtFTPDir", "in");
        Click("btnNext3");
        // A real mouse click unticks the box, which defaults to ticked.
        QTest::mouseClick(Control<QCheckBox>("chkCheckBadge"), Qt::LeftButton);
        Click("btnNext4");
        QCOMPARE(VisiblePages(), QStringList{"gb5"});
        QCOMPARE(Control<QTextEdit>("RichEdit2")->toPlainText(),
                 QString("LA CONFIGURAZIONE È STATA COMPLETATA\n\nÈ ORA POSSIBILE UTILIZZARE IL SOFTWARE"));
        // Going back moves one page at a time from gb5 to gb1, and the answers typed on the way
        // must survive.
        const char* back[] = {"btnPrev5", "btnPrev4", "btnPrev3", "btnPrev2"};
        const char* expected[] = {"gb4", "gb3", "gb2", "gb1"};
        for (int i = 0; i < 4; ++i) {
            Click(back[i]);
            QCOMPARE(VisiblePages(), QStringList{expected[i]});
        }
        QCOMPARE(Control<QLineEdit>("edtSeriale")->text(), QString("000123"));
        QCOMPARE(Control<QComboBox>("cmbModalita")->currentText(), QString("Offline"));
        QCOMPARE(Control<QLineEdit>("edtFTPDir")->text(), QString("in"));
        QVERIFY(!Control<QCheckBox>("chkCheckBadge")->isChecked());
    }

    // Each page shown puts the focus on its first field, or on its forward
    // button where it has none, so typing goes there at once.
    void eachPageFocusesItsFirstField() {
        Open();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Gives an empty name when no widget has focus.
        const auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : ""; };
        // QTRY is used because focus arrives only after the activation events are processed.
        QTRY_COMPARE(focused(), QString("btnNext1"));
        const std::pair<const char*, const char*> steps[] = {{"btnNext1", "edtSeriale"},
                                                             {"btnNext2", "cmbModalita"},
                                                             {"btnNext3", "chkCheckBadge"},
                                                             {"btnNext4", "btnFine"},
                                                             {"btnPrev5", "chkCheckBadge"}};
        for (const auto& [button, field] : steps) {
            Click(button);
            QCOMPARE(focused(), QString(field));
            if (QString(field) == "edtSeriale") {
                // Typed keys land in the serial field with no click first.
                QTest::keyClicks(QApplication::focusWidget(), "PC07");
                QCOMPARE(Control<QLineEdit>("edtSeriale")->text(), QString("PC07"));
            }
        }
    }

    // Enter in a page's field goes forward, as its Avanti.
    void enterInAFieldGoesForward() {
        Open();
        Click("btnNext1");
        // Return in the serial field on gb2 moves forward to gb3.
        QTest::keyClick(Control<QLineEdit>("edtSeriale"), Qt::Key_Return);
        QVERIFY(Control<QGroupBox>("gb3")->isVisible());
        QTest::keyClick(Control<QLineEdit>("edtFTPDir"), Qt::Key_Return);
        QVERIFY(Control<QGroupBox>("gb4")->isVisible());
    }

    void fineWithoutChangesOnlyEndsFirstRunMode() {
        // Preset settings, passed through unchanged. Fine still rewrites the file with PrimoAvvio
        // 0, storing Dir "in" also as V_FTPDir and adding V_ExportFTP 1.
        Open([](GlobalVar& s) {
            s.Seriale = "T1";
            s.Database = "stipendi";
            s.Dir = "in";
        });
        QCOMPARE(Control<QLineEdit>("edtFTPDir")->text(), QString("in"));
        const std::string before = ReadFileBytes(SetupIni());
        for (const char* next : {"btnNext1", "btnNext2", "btnNext3", "btnNext4"}) Click(next);
        Click("btnFine");
        QCOMPARE(Stored("Generale", "PrimoAvvio"), std::string("0"));
        QCOMPARE(Stored("Generale", "Seriale"), std::string("T1"));
        QCOMPARE(Stored("Generale", "Modalita"), std::string("1"));
        QCOMPARE(Stored("HTTP", "Database"), std::string("stipendi"));
        QCOMPARE(Stored("Timbrature", "CheckBadge"), std::string("1"));
        QCOMPARE(Stored("FTP", "Dir"), std::string("in"));
        QCOMPARE(Stored("FTP", "V_FTPDir"), std::string("in"));
        QCOMPARE(Stored("FTP", "V_ExportFTP"), std::string("1"));
        QVERIFY(!g.PrimoAvvio);
        QVERIFY(!form->isVisible());
        QVERIFY(mainWindow->isVisible());
        // The file bytes differ afterwards, even though no answer was changed.
        QVERIFY(ReadFileBytes(SetupIni()) != before);
        // Fine closes the wizard and shows the main window without ending the program.
        QCOMPARE(ends, 0);
    }

    void fineStoresTheAnswers() {
        Open();
        Control<QLineEdit>("edtSeriale")->setText("PC-07");
        // Index 0 is stored as "0".
        Control<QComboBox>("cmbModalita")->setCurrentIndex(0);
        Control<QLineEdit>("edtDatabase")->setText("archivio");
        Control<QCheckBox>("chkCheckBadge")->setChecked(false);
        Click("btnFine");
        QCOMPARE(Stored("Generale", "Seriale"), std::string("PC-07"));
        QCOMPARE(Stored("Generale", "Modalita"), std::string("0"));
        QCOMPARE(Stored("HTTP", "Database"), std::string("archivio"));
        QCOMPARE(Stored("Timbrature", "CheckBadge"), std::string("0"));
        // An empty folder: "V_FTPDir" empty and no "V_ExportFTP".
        QCOMPARE(Stored("FTP", "V_FTPDir"), std::string());
        // "<missing>" is what Stored returns for a key absent from the file.
        QCOMPARE(Stored("FTP", "V_ExportFTP"), std::string("<missing>"));
        // The answers reach the shared settings object as well as the file.
        QCOMPARE((std::tuple{g.Modalita, g.Database, g.CheckBadge}), (std::tuple{0, std::string("archivio"), false}));
    }

    void storedModeOutsideTheListSelectsNone() {
        // Mode 5 matches no entry in the list, so the combo selects nothing. Fine then stores
        // index -1.
        Open([](GlobalVar& s) { s.Modalita = 5; });
        QCOMPARE(Control<QComboBox>("cmbModalita")->currentIndex(), -1);
        Click("btnFine");
        QCOMPARE(Stored("Generale", "Modalita"), std::string("-1"));
        QCOMPARE(g.Modalita, -1);
    }

    // Each row puts one value into one field. 342 characters is one over the 341 limit, and a tab
    // or CR LF is refused. The message names the file key, so edtFTPDir is reported as "Dir".
    void valuesTheFileCannotKeepAreRefused_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("too long") << "edtSeriale" << QString(342, 'x')
                                  << R"(ERRORE: il valore di "Seriale" supera i 341 caratteri)";
        QTest::newRow("tab") << "edtDatabase"
                             << "a\tb"
                             << R"(ERRORE: il valore di "Database" contiene un a capo o un carattere di controllo)";
        QTest::newRow("line break") << "edtFTPDir"
                                    << "in\r\nout"
                                    << R"(ERRORE: il valore di "Dir" contiene un a capo o un carattere di controllo)";
    }
    void valuesTheFileCannotKeepAreRefused() {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Open();
        const std::string before = ReadFileBytes(SetupIni());
        Control<QLineEdit>(qPrintable(edit))->setText(value);
        Click("btnFine");
        // The refusal shows exactly one error, writes nothing and keeps the wizard open with the
        // main window hidden.
        QCOMPARE(Messages(), QStringList{message});
        QCOMPARE(ReadFileBytes(SetupIni()), before);
        QVERIFY(form->isVisible());
        QVERIFY(!mainWindow->isVisible());
    }

    void esciAndTheCloseBoxEndTheProgramWritingNothing() {
        Open();
        const std::string before = ReadFileBytes(SetupIni());
        // ESCI calls endProgram once.
        Click("btnPrev1");
        QCOMPARE(ends, 1);
        // Closing the window calls endProgram again, and neither path writes the file.
        form->close();
        QCOMPARE(ends, 2);
        QCOMPARE(ReadFileBytes(SetupIni()), before);
    }

    void badgeButtonOpensTheListWithoutPassword() {
        Open();
        for (const char* next : {"btnNext1", "btnNext2", "btnNext3"}) Click(next);
        QCOMPARE(Control<QPushButton>("Button5")->text(), QString("Imposta i badge validi"));
        Click("Button5");
        QVERIFY(badges->isVisible());
        // No password dialog appears, and the wizard stays on gb4.
        QVERIFY(dialogs->shown.empty());
        QCOMPARE(VisiblePages(), QStringList{"gb4"});
    }
};

QTEST_MAIN(FirstRunWizardTest)
#include "FirstRunWizardTest.moc"
