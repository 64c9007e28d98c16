// The settings window driven through its real widgets, offscreen.
#include "setup/SettingsWindow.h"

#include "LocalFtpServer.h"
#include "LocalHttpServer.h"
#include "StoredSettings.h"
#include "TestCertificates.h"
#include "WindowFixture.h"

#include "common/FileHelpers.h"
#include "common/QtText.h"
#include "config/GlobalVar.h"
#include "config/ScrambledIni.h"
#include "config/SettingsKeys.h"
#include "config/TlsSettings.h"
#include "serverlink/HttpClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <map>
#include <memory>

namespace {

// Every entry of a scrambled file, plain: "Section/Key" -> value.
std::map<std::string, std::string> Entries(const std::string& path) {
    std::map<std::string, std::string> entries;
    // Assignment by name means a later entry with the same "Section/Key" replaces an earlier one.
    for (auto& [name, value] : StoredEntries(path)) entries[name] = value;
    return entries;
}

// Every setting away from both its defaults.
void NonDefault(GlobalVar& s) {
    // Applied through Start's change hook, so these values are saved and reloaded before the
    // window fills its controls.
    s.Seriale = "000777";
    s.OrigineTime = 0;
    s.OrigineTimeServer = "http://time.example/now";
    s.Modalita = 2;
    s.Record = "aaaammgg";
    s.ScartoEntrata = -5;
    s.ScartoUscita = 9;
    s.DirTrsn = "/srv/trsn";
    s.DirBadge = "/srv/badge";
    s.CheckBadge = false;
    s.Master = "http://master.example";
    s.OnlineMessage = "msg.php";
    s.Database = "archivio";
    s.ExportFTP = true;
    s.Host = "ftp.example";
    s.Port = 2121;
    s.Username = "clock";
    s.Password = "secret";
    s.Timeout = 5;
    s.PassiveMode = true;
    s.Dir = "in";
    s.SendTrsn = false;
}

}  // namespace

// Each slot builds a SettingsWindow over its own GlobalVar, with scripted dialogs, startup and
// installation from WindowFixture, so the tests can read what was shown, saved and applied.
class SettingsWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    CurlHttpClient http;
    // The settings the window reads and writes; the reload callback refills it from the saved
    // file.
    GlobalVar g;
    // Counts calls of the reload callback, which the window makes only after a successful save.
    int reloads = 0;
    // Folders the window asked to open, recorded instead of opened.
    QStringList opened;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<SettingsWindow> form;
    // Copied from SettingsKeys in init, so a slot may change rows without affecting later slots.
    std::vector<SettingKey> keys;  // the table the window and the settings go by

    // The settings of a first start, changed, saved and loaded as the main
    // window holds them; then the settings window over them.
    void Start(const std::function<void(GlobalVar&)>& change = [](GlobalVar&) {}) {
        // First-start values from the installation, then the slot's change, then a save and a
        // reload. This gives g exactly what a reading of the saved file produces.
        LoadGlobalVar(g, installation, keys);
        change(g);
        SaveGlobalVar(g, startup, keys);
        LoadGlobalVar(g, installation, keys);
        // The save above records its own startup effects; clearing them leaves only what the
        // window applies.
        startup.applied.clear();
        mainWindow = std::make_unique<QWidget>();
        SettingsWindowServices services{*dialogs,
                                        *errors,
                                        network,
                                        http,
                                        startup,
                                        installation,
                                        g,
                                        [this] {
                                            // The window's reload hook: counted, then g is
                                            // reloaded with the same table that the window saved
                                            // with.
                                            ++reloads;
                                            LoadGlobalVar(g, installation, keys);
                                        },
                                        mainWindow.get()};
        // Replaces the folder opener so the folder buttons only append to opened.
        services.openFolder = [this](const QString& folder) { opened << folder; };
        // The window goes by the test's table, so rows changed in a slot change what is shown,
        // restored and saved.
        services.settingsKeys = keys;
        form = std::make_unique<SettingsWindow>(services);
        // Showing fills the controls from g.
        form->show();
    }

    template <class T>
    T* Control(const char* name) {
        return Find<T>(form.get(), name);
    }
    void Click(const char* button) { ::Click(form.get(), button); }
    void Type(const char* edit, const QString& text) { ::Type(form.get(), edit, text); }

    // What a setting's control holds: a field's text, a box "1"/"0", a list's index.
    std::string Shown(const SettingKey& key) {
        // The control comes from the window's own map from field to widget, not from a widget
        // name.
        QWidget* control = form->ControlOf(key.field);
        if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? "1" : "0";
        if (auto* list = qobject_cast<QComboBox*>(control)) return std::to_string(list->currentIndex());
        return ToCp1252(qobject_cast<QLineEdit*>(control)->text());
    }
    static std::string AsShown(const SettingKey& key, const std::string& text) {
        // Turns a default text into what a check box shows: "true" becomes "1" and any other text
        // becomes "0".
        if (key.Kind() == SettingKind::Boolean) return text == "true" ? "1" : "0";
        return text;
    }

    // The FTP page's server fields: a local server at `port`, user "clock", password "secret".
    void FillFtpServer(int port) {
        Control<QLineEdit>("edtConHost")->setText("127.0.0.1");
        Control<QLineEdit>("edtConPort")->setText(QString::number(port));
        Control<QLineEdit>("edtConTimeout")->setText("10");
        Control<QLineEdit>("edtConUsername")->setText("clock");
        Control<QLineEdit>("edtConPassword")->setText("secret");
    }

private slots:
    void init() {
        SetUpWindows();
        reloads = 0;
        opened.clear();
        // A fresh GlobalVar per slot, so values saved by one slot cannot reach the next.
        g = GlobalVar{};
        keys.assign(SettingsKeys().begin(), SettingsKeys().end());
    }
    void cleanup() {
        // The window is destroyed before the main window whose pointer it was given.
        form.reset();
        mainWindow.reset();
        TearDownWindows();
    }

    void showsEveryTabGroupAndControl() {
        Start();
        SettingsWindow& w = *form;
        QCOMPARE(w.windowTitle(), QString("Quorvel - Impostazioni"));
        // The window opens at a fixed position.
        QCOMPARE(w.pos(), QPoint(200, 100));

        auto* pages = Control<QTabWidget>("pageSetup");
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i) tabs << pages->widget(i)->objectName() + "=" + pages->tabText(i);
        QCOMPARE(tabs, QStringList({"tabGenerale=Generale", "tabFile=FILE", "tabTimbro=Timbrature", "tabHttp=HTTP",
                                    "tabFTP=FTP", "tabTask=Task"}));
        // The window opens on the FTP page, not the first tab.
        QCOMPARE(pages->currentWidget()->objectName(), QString("tabFTP"));
        // The Task tab stays in the tab bar's order but is not visible.
        QVERIFY(!pages->isTabVisible(pages->indexOf(Control<QWidget>("tabTask"))));
        QVERIFY(Control<QGroupBox>("GroupBox3")->isHidden());
        QVERIFY(Control<QPushButton>("btn_test")->isHidden());

        const std::pair<const char*, const char*> texts[] = {
            {"gbAzienda", "PC"},
            {"Label1", "Seriale (id)"},
            {"GroupBox1", "DATA E ORA"},
            {"Label14", "Origine Data/Ora"},
            {"Label5", "Server (necessaria HTTP response con formato 'dd/mm/yyyy hh.mm.ss')"},
            {"BitBtn1", "!"},
            {"chkAutorun", "Esegui il programma all'avvio del PC"},
            {"chk_inittest", "Mantieni aggiornato lo stato della connessione"},
            {"btnEnabledWizard", "Abilita la Modalità \" PRIMO AVVIO \""},
            {"GroupBox5", "IMPOSTAZIONI DEL PROGRAMMA"},
            {"GroupBox7", "SALVATAGGIO TIMBRATURE (SEMIONLINE / OFFLINE)"},
            {"GroupBox8", "ELENCO BADGE"},
            {"lblDirIni", "Cartella del file 'setup.ini'"},
            {"lblDirTrsn", "Cartella del file 'transactions.txt'"},
            {"lblDirBadge", "Cartella del file 'badge.txt'"},
            {"BitBtn4", "Imposta Predefinita"},
            {"BitBtn5", "Imposta Predefinita"},
            {"BitBtn7", "Imposta Predefinita"},
            {"GroupBox4", "REGISTRAZIONE TIMBRATURE"},
            {"Label15", "Modalità"},
            {"lblConnessione", "Connessione Online"},
            {"GroupBox6", "AGGIUSTA ORARIO DI TIMBRATURA"},
            {"edtScartoELabel", "Scarto in ENTRATA (differenza in secondi con l'orario effettivo)"},
            {"edtScartoULabel", "Scarto in USCITA (differenza in secondi con l'orario effettivo)"},
            {"GroupBox9", "BADGE"},
            {"chkCheckBadge", "Esegui controllo di validità del badge immesso"},
            {"GroupBox3", "RECORD"},
            {"edtRecordLabel", "Tracciato (standard = aaaammgg,hhiiss,v,c,b,00,0,1,mac)"},
            {"GroupBox2", "SERVER"},
            {"Label11", "Master"},
            {"Label12", "Online Message"},
            {"Label16", "../"},
            {"Button8", "!"},
            {"edtDatabaseLabel", "Database"},
            {"Label13", "Descrizione variabili GET"},
            {"chkExportFTP", "Attiva il servizio di invio automatico delle timbrature in FTP"},
            {"CONNESSIONE", "SERVER"},
            {"Label2", "Host"},
            {"Label7", "Porta"},
            {"Label3", "Username"},
            {"Label4", "Password"},
            {"Label8", "Timeout (sec)"},
            {"Label9", "Mod. Passiva"},
            {"Label6", "Percorso File Remoto (su server)"},
            {"btn_test", "Effetua test di connessione"},
            {"GroupBox10", "INVIO TIMBRATURE - FTP"},
            {"chkTaskSendTrsn", "Attiva il servizio di invio automatico delle timbrature in FTP"},
            {"Label19", "Il servizio verrà attivato nei seguenti casi:"},
            {"Label20", "avvio del PC"},
            {"Label21", "avvio di Quorvel"},
            {"Label22", "ogni 6 ore"},
            {"btnRestoreSetup", "Ripristina impostazioni predefinite"},
            {"Button1", "ANNULLA"},
            {"SALVA", "SALVA"},
        };
        // Labels, buttons and group boxes keep their text in different properties; a QCheckBox is
        // a QAbstractButton, so its text is taken from the button branch.
        for (const auto& [name, text] : texts) {
            QObject* control = Control<QWidget>(name);
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
            else if (auto* group = qobject_cast<QGroupBox*>(control)) shown = group->title();
            QCOMPARE(shown, QString(text));
            // Every check box in the table must also show its text on the left of the box.
            if (auto* check = qobject_cast<QCheckBox*>(control))
                QVERIFY2(check->layoutDirection() == Qt::RightToLeft, name);  // text on the left
        }
        QCOMPARE(Control<QCheckBox>("chkCheckBadge")->toolTip(),
                 QString("Se non spuntato, sarà possibile timbrare con qualsiasi numero di badge venga immesso"));
        QVERIFY(Control<QPushButton>("SALVA")->font().bold());
        // The memo text is compared line by line after splitting on newlines.
        QCOMPARE(Control<QPlainTextEdit>("Memo1")->toPlainText().split('\n'),
                 QStringList({"$trsn$ = timbratura", "$id$ = seriale pc", "$mac$ = mac address", "$date$ = data timbro",
                              "$time$ = orario timbro", "$archivio$ = database vaspo",
                              "$procedura$ = onlinemsg / batchmsg / keepalive"}));
        QVERIFY(Control<QPlainTextEdit>("Memo1")->isReadOnly());

        const std::pair<const char*, QStringList> lists[] = {
            {"cmbGetTime", {"PC", "SERVER"}},
            {"cmbModalita", {"Online", "Semi Online", "Offline"}},
            {"cmbConnessione", {"HTTP"}},
        };
        for (const auto& [name, items] : lists) {
            auto* list = Control<QComboBox>(name);
            QStringList shown;
            for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
            QCOMPARE(shown, items);
            // The lists are editable, so their shown text can differ from any item.
            QVERIFY(list->isEditable());
        }

        auto* password = Control<QLineEdit>("edtConPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // What the field shows: one "´" a character.
        password->setText("ab");
        QCOMPARE(password->displayText(), QString::fromUtf8("\u00B4\u00B4"));
    }

    void keyFiltersTakeDigitsOnly() {
        Start();
        const struct {
            const char* edit;
            const char* typed;
            const char* kept;
        } cases[] = {
            {"edtAzCod", "12a-3.4567", "123456"},   // at most 6
            {"edtConPort", "99x99999", "9999999"},  // at most 7
            {"edtConTimeout", "3 0s", "30"},
            {"edtScartoE", "-30", "-30"},  // no filter: a minus sign gets in
        };
        for (const auto& c : cases) {
            Type(c.edit, c.typed);
            // Type sends key events one by one, so the key filters see each character. For
            // example, "12a-3.4567" keeps the digits "1234567", and the six-character limit cuts
            // that to "123456".
            QCOMPARE(Control<QLineEdit>(c.edit)->text(), QString(c.kept));
        }
        auto* serial = Control<QLineEdit>("edtAzCod");
        // Backspace passes the filter: "123456" becomes "12345".
        QTest::keyClick(serial, Qt::Key_Backspace);
        QCOMPARE(serial->text(), QString("12345"));
    }

    void fillsFromGlobalVarAtEveryShowing() {
        Start([](GlobalVar& s) {
            s.Seriale = "T-000042";  // longer than can be typed, and kept whole
            s.OrigineTime = 0;
            s.Modalita = 5;  // no such item
            s.ScartoEntrata = -30;
            s.Port = 2121;
            s.PassiveMode = true;
            s.Dir = "in/oggi";
            s.SendTrsn = true;
        });
        QCOMPARE(Control<QLineEdit>("edtAzCod")->text(), QString("T-000042"));
        // OrigineTime 0 selects the first item, "PC".
        QCOMPARE(Control<QComboBox>("cmbGetTime")->currentIndex(), 0);
        // Modalita 5 is past the three items, so no item is selected and the shown text is empty.
        QCOMPARE(Control<QComboBox>("cmbModalita")->currentIndex(), -1);
        QCOMPARE(Control<QComboBox>("cmbModalita")->currentText(), QString());
        QCOMPARE(Control<QComboBox>("cmbConnessione")->currentText(), QString("HTTP"));
        QCOMPARE(Control<QLineEdit>("edtScartoE")->text(), QString("-30"));
        QCOMPARE(Control<QLineEdit>("edtConPort")->text(), QString("2121"));
        // The password field shows the stored text unchanged; only its display is masked.
        QCOMPARE(Control<QLineEdit>("edtConPassword")->text(), QString::fromStdString(g.Password));
        // DirIni of a first start is the user data folder.
        QCOMPARE(Control<QLineEdit>("edtDirIni")->text(), QString::fromStdString(GetUserDataDir()));
        QCOMPARE(Control<QLineEdit>("edtFile")->text(), QString("in/oggi"));
        QVERIFY(Control<QCheckBox>("chk_passivemode")->isChecked());
        QVERIFY(Control<QCheckBox>("chkTaskSendTrsn")->isChecked());
        QVERIFY(!Control<QCheckBox>("chkAutorun")->isChecked());  // no start-with-session entry

        // No selection saves -1.
        Click("SALVA");
        // With no item selected the list index is -1, and that index is what gets stored.
        QCOMPARE(Entries(SetupIni())["Generale/Modalita"], std::string("-1"));
        QCOMPARE(Entries(SetupIni())["Generale/Seriale"], std::string("T-000042"));
        // g holds -1 because the reload callback read the file back after saving.
        QCOMPARE(g.Modalita, -1);

        // A new showing refills what the last one left, on the page last chosen.
        g.Seriale = "7";
        Control<QTabWidget>("pageSetup")->setCurrentWidget(Control<QWidget>("tabHttp"));
        // The save hid the window, so this show is a new showing that refills every control.
        form->show();
        QCOMPARE(Control<QLineEdit>("edtAzCod")->text(), QString("7"));
        QCOMPARE(Control<QTabWidget>("pageSetup")->currentWidget()->objectName(), QString("tabHttp"));
    }

    void salvaUnchangedWritesTheSameSettings() {
        // A start-with-session entry exists, so the showing ticks chkAutorun.
        startup.autoRunEntry = true;
        Start([](GlobalVar& s) {
            s.PrimoAvvio = false;
            s.PassiveMode = true;
            s.ScartoUscita = -60;
        });
        const auto before = Entries(SetupIni());
        QVERIFY(Control<QCheckBox>("chkAutorun")->isChecked());
        // Ticked only in the window; the save does not write it, and reading back clears it.
        Control<QCheckBox>("chk_inittest")->setChecked(true);

        Click("SALVA");
        auto after = Entries(SetupIni());
        QCOMPARE(after["FTP/PassiveMode"], std::string("-1"));
        after["FTP/PassiveMode"] = "1";  // the main window's save writes "1"; both read as true
        QCOMPARE(after, before);
        QVERIFY(!after.count("Generale/init_test"));
        QVERIFY(!Control<QCheckBox>("chk_inittest")->isChecked());  // read back: no init_test, false

        // Exactly one reload after one successful save.
        QCOMPARE(reloads, 1);
        QCOMPARE(Messages(), QStringList{"Impostazione Salvata"});
        QVERIFY(!form->isVisible());
        QVERIFY(mainWindow->isVisible());
        // The save applies the auto-run box first, then the send-tasks setting.
        QCOMPARE(startup.applied, std::vector<std::string>({"SetAutoRun(1)", "SetSendTasks(0)"}));

        // Unchecked, "PassiveMode" is "0".
        mainWindow->hide();
        form->show();
        Control<QCheckBox>("chk_passivemode")->setChecked(false);
        Click("SALVA");
        QCOMPARE(Entries(SetupIni())["FTP/PassiveMode"], std::string("0"));
        // g was reloaded from the file, so an unticked box becomes false.
        QVERIFY(!g.PassiveMode);
    }

    void salvaChecksFirstAndWritesNothingOnAProblem_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("offset of letters") << "edtScartoE"
                                           << "abc"
                                           << "'abc' is not a valid integer value";
        QTest::newRow("empty offset") << "edtScartoU"
                                      << ""
                                      << "'' is not a valid integer value";
        QTest::newRow("line break in Seriale")
            << "edtAzCod"
            << "12\r\n3"
            << "ERRORE: il valore di \"Seriale\" contiene un a capo o un carattere di controllo";
        // 342 characters, one over the limit.
        QTest::newRow("value too long") << "edtHttpMaster" << QString(342, 'h')
                                        << "ERRORE: il valore di \"Master\" supera i 341 caratteri";
        const QString missing = QString::fromStdString(GetTempDirectory() + "nowhere");
        // The folder does not exist, so writing setup.ini there fails during the check.
        QTest::newRow("missing setup.ini folder")
            << "edtDirIni" << missing << "Unable to write to " + missing + "/setup.ini";
    }
    void salvaChecksFirstAndWritesNothingOnAProblem() {
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Start();
        const std::string before = ReadFileBytes(SetupIni());
        // setText bypasses the key filters, so letters, line breaks and empty text reach the
        // fields.
        Control<QLineEdit>(qPrintable(edit))->setText(value);
        QCOMPARE(Control<QLineEdit>(qPrintable(edit))->text(), value);
        Click("SALVA");
        QCOMPARE(Messages(), QStringList{message});
        // Byte-for-byte comparison: a failed check must leave the file untouched.
        QCOMPARE(ReadFileBytes(SetupIni()), before);
        QVERIFY(form->isVisible());
        // No reload and no startup effects: a rejected save stops before anything happens.
        QCOMPARE(reloads, 0);
        QVERIFY(startup.applied.empty());
    }

    void storedInitTestThatIsNotABooleanStopsSalva() {
        Start();
        ScrambledIni ini(SetupIni());
        ini.SetKey(kSettingsFileKey);
        // Stored with the window's key, so the save's check reads this value as init_test.
        ini.WriteString("Generale", "init_test", "forse");
        ini.UpdateFile();
        const std::string before = ReadFileBytes(SetupIni());
        Click("SALVA");
        QCOMPARE(Messages(), QStringList{"'forse' is not a valid boolean value"});
        QCOMPARE(ReadFileBytes(SetupIni()), before);

        // "True" passes the boolean check; after a successful save it is read back as true and
        // ticks the box.
        ini.WriteString("Generale", "init_test", "True");
        ini.UpdateFile();
        Click("SALVA");
        QVERIFY(Control<QCheckBox>("chk_inittest")->isChecked());
    }

    void restoreThenSalvaSavesThePartsOwnDefaults() {
        // The installation's hosts and FTP password supply the restore defaults that are checked
        // below.
        installation.HttpHost = "www.maker.example";
        installation.FtpHost = "ftp.maker.example";
        installation.FtpPassword = "3962**NobQZR";
        Start([](GlobalVar& s) {
            s.Seriale = "000777";
            s.ExportFTP = true;
            s.Database = "";
            s.SendTrsn = false;
            s.Dir = "in";
            s.PrimoAvvio = false;
        });
        // Restore fills the controls only, while the file still holds the earlier save until
        // SALVA.
        Click("btnRestoreSetup");
        // Restore ticks the box; it is unticked again after the save, because the file holds no
        // init_test.
        QVERIFY(Control<QCheckBox>("chk_inittest")->isChecked());
        QVERIFY(std::filesystem::exists(SetupIni()));
        Click("SALVA");
        auto e = Entries(SetupIni());
        QCOMPARE(e["HTTP/Database"], std::string("stipendi"));
        QCOMPARE(e["FTP/ExportFTP"], std::string("0"));
        QCOMPARE(e["Task/SendTrsn"], std::string("1"));
        QCOMPARE(e["Generale/Seriale"], std::string("000777"));  // kept
        QCOMPARE(e["Generale/PrimoAvvio"], std::string("0"));    // not touched
        // The time server default is built from installation.HttpHost with a fixed path and query.
        QCOMPARE(e["Generale/OrigineTimeServer"],
                 std::string("http://www.maker.example/response_datetime.php?format=d/m/Y+H.i.s"));
        QCOMPARE(e["HTTP/Master"], std::string("http://www.maker.example"));
        QCOMPARE(e["HTTP/OnlneMessage"],
                 std::string("zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio="
                             "$archivio$&procedura=onlinemsg&tipo_responso=2"));
        QCOMPARE(e["FTP/Host"], std::string("ftp://ftp.maker.example"));
        QCOMPARE(e["FTP/Password"], std::string("3962**NobQZR"));
        QCOMPARE(e["FTP/Port"], std::string("21"));
        QCOMPARE(e["FTP/Timeout"], std::string("30"));
        QCOMPARE(e["FTP/Dir"], std::string(""));
        QCOMPARE(e["Generale/AutoRun"], std::string("1"));
        QCOMPARE(e["FILE/PathTrsn"], GetUserDataDir() + "/transactions.txt");
        QVERIFY(!Control<QCheckBox>("chk_inittest")->isChecked());  // read back from the file
        // SendTrsn was false before the restore and is true after it, so send tasks are applied as
        // 1.
        QCOMPARE(startup.applied, std::vector<std::string>({"SetAutoRun(1)", "SetSendTasks(1)"}));
    }

    // Every control of the table's keys holds its restore default after the
    // button, the controls of keys without one hold what they held.
    void restoreFillsExactlyTheTablesRestoreDefaults() {
        installation.HttpHost = "www.maker.example";
        installation.FtpHost = "ftp.maker.example";
        installation.FtpPassword = "3962**NobQZR";
        Start(NonDefault);
        // Snapshot of every shown key's control before the restore, for rows that have no restore
        // default.
        std::map<std::string, std::string> before;
        for (const SettingKey& key : keys)
            if (key.Has(kInSettingsWindow)) before[key.key] = Shown(key);
        Click("btnRestoreSetup");
        // The same defaults the window uses, computed from the installation and the user data
        // folder.
        const SettingDefaults defaults = DefaultsOf(installation, GetUserDataDir());
        for (const SettingKey& key : keys) {
            if (!key.Has(kInSettingsWindow)) continue;
            // A row with a restore default must show that default; a row without one must show
            // what it showed before.
            const std::string expected =
                key.restoreDefault ? AsShown(key, DefaultText(key.restoreDefault, defaults)) : before[key.key];
            QCOMPARE(Shown(key), expected);
        }
        QCOMPARE(Control<QLineEdit>("edtAzCod")->text(), QString("000777"));  // the one shown key without a default
    }

    // A key only in the test's table: its control is filled from the field,
    // restored to the row's default and saved under the row's key.
    void aRowOnlyInTheTableIsShownRestoredAndSaved() {
        // Replaces the ScartoEntrata row with one under section "Prova", key "Anticipo", with "5"
        // as the first-start value and "7" as the restore default.
        for (SettingKey& key : keys)
            if (key.field == SettingField(&GlobalVar::ScartoEntrata))
                key = {"Prova", "Anticipo", nullptr, &GlobalVar::ScartoEntrata, "5", "7", kInSettingsWindow};
        Start();
        // Start loaded the first-start values through the same table, so the field shows "5".
        QCOMPARE(Control<QLineEdit>("edtScartoE")->text(), QString("5"));
        Control<QLineEdit>("edtScartoE")->setText("x");
        Click("SALVA");
        // The replaced row is still checked as an integer field.
        QCOMPARE(Messages(), QStringList{"'x' is not a valid integer value"});
        Click("btnRestoreSetup");
        QCOMPARE(Control<QLineEdit>("edtScartoE")->text(), QString("7"));
        Click("SALVA");
        QCOMPARE(StoredValue(SetupIni(), "Prova", "Anticipo"), std::string("7"));
        // The old section and key were never written: StoredValue reports "<missing>".
        QCOMPARE(StoredValue(SetupIni(), "Timbrature", "ScartoEntrata"), std::string("<missing>"));
        QCOMPARE(g.ScartoEntrata, 7);  // reloaded by the same table
    }

    void annullaKeepsNothing() {
        Start();
        const std::string before = ReadFileBytes(SetupIni());
        // The typed digits and the unticked box reach only the controls.
        Type("edtAzCod", "99");
        Control<QCheckBox>("chkExportFTP")->setChecked(false);
        // Button1 is ANNULLA: it hides the window without saving, applying or showing a message.
        Click("Button1");
        QVERIFY(!form->isVisible());
        QVERIFY(mainWindow->isVisible());
        QCOMPARE(ReadFileBytes(SetupIni()), before);
        QVERIFY(startup.applied.empty());
        QVERIFY(dialogs->shown.empty());

        form->show();
        // The next showing refills from g, which the typing never reached.
        QCOMPARE(Control<QLineEdit>("edtAzCod")->text(), QString());
        QVERIFY(Control<QCheckBox>("chkExportFTP")->isChecked());

        // The start-with-session box is only ever ticked by a showing.
        auto* autorun = Control<QCheckBox>("chkAutorun");
        // With no start-with-session entry, a ticked box stays ticked across showings. With an
        // entry, an unticked box is ticked again by the showing.
        autorun->setChecked(true);
        form->close();
        form->show();
        QVERIFY(autorun->isChecked());  // no entry: it keeps its state
        startup.autoRunEntry = true;
        autorun->setChecked(false);
        form->close();
        form->show();
        QVERIFY(autorun->isChecked());
    }

    void firstRunModeButton() {
        Start([](GlobalVar& s) { s.PrimoAvvio = false; });
        // The button sets g.PrimoAvvio and stores PrimoAvvio=1 at once, without SALVA.
        Click("btnEnabledWizard");
        QCOMPARE(Messages(), QStringList{"Modalità \" PRIMO AVVIO \" abilitta"});
        QVERIFY(g.PrimoAvvio);
        QCOMPARE(Entries(SetupIni())["Generale/PrimoAvvio"], std::string("1"));

        g.PrimoAvvio = false;
        // The button writes to the folder in edtDirIni. A missing folder makes it fail, and
        // g.PrimoAvvio stays false.
        Control<QLineEdit>("edtDirIni")->setText(QString::fromStdString(GetTempDirectory() + "nowhere"));
        Click("btnEnabledWizard");
        QCOMPARE(Messages().last(), QString("ERRORE: impossibile abilitare il \" PRIMO AVVIO \""));
        QVERIFY(!g.PrimoAvvio);
    }

    void timeServerTestShowsTheFieldsServerTime() {
        LocalHttpServer server([](httplib::Server& s) {
            s.Get("/time", [](const httplib::Request&, httplib::Response& r) {
                // The body is sent as it is; the window shows it as the message.
                r.set_content("05/03/2014 08.07.09", "text/plain");
            });
        });
        Start();
        Control<QLineEdit>("edtDateTimeHost")->setText(QString::fromStdString(server.Url("/time")));
        Click("BitBtn1");
        // The address comes from the field, not from g.
        QCOMPARE(Messages(), QStringList{"05/03/2014 08.07.09"});
        QVERIFY(g.OrigineTimeServer != server.Url("/time"));  // the field, not the saved address

        // A failed request shows no time; its error goes to the error dispatcher.
        Control<QLineEdit>("edtDateTimeHost")->setText(QString::fromStdString(server.Url("/missing")));
        Click("BitBtn1");
        // The failed request adds no message; one error goes to the error dispatcher instead.
        QCOMPARE(Messages(), QStringList{"05/03/2014 08.07.09"});
        QCOMPARE(dialogs->Texts(ScriptedDialogs::Kind::Error).size(), 1);
    }

    void templateAndFolderButtons() {
        Start();
        Click("Button8");
        // Button8 fills the template without the tipo_responso part that the restore default has.
        QCOMPARE(Control<QLineEdit>("edtHttpOnline")->text(),
                 QString("zep_onlinemsg.php?trsn=$trsn$&id=$id$&mac=$mac$&date=$date$&time=$time$&archivio=$archivio$"
                         "&procedura=onlinemsg"));

        const struct {
            const char* edit;
            const char* open;
            const char* byDefault;
        } folders[] = {{"edtDirIni", "BitBtn3", "BitBtn4"},
                       {"edtDirTrsn", "BitBtn2", "BitBtn5"},
                       {"edtDirBadge", "BitBtn6", "BitBtn7"}};
        // For each folder field: the open button passes the field's text to openFolder, and the
        // default button refills the field with the user data folder.
        for (const auto& f : folders) {
            Control<QLineEdit>(f.edit)->setText(QString("/srv/") + f.edit);
            Click(f.open);
            QCOMPARE(opened.last(), QString("/srv/") + f.edit);
            Click(f.byDefault);
            QCOMPARE(Control<QLineEdit>(f.edit)->text(), QString::fromStdString(GetUserDataDir()));
        }
        // One open per folder button; none of them shows a dialog.
        QCOMPARE(opened.size(), 3);
        QVERIFY(dialogs->shown.empty());
    }

    void ftpConnectionTestReportsWhatItFound() {
        // The remote folder uno/due exists under the server's home; uno/tre does not.
        std::filesystem::create_directories(env->tmp() + "/ftp-home/uno/due");
        LocalFtpServer ftp(env->tmp() + "/ftp-home", env->tmp() + "/ftp.log", "clock", "secret");
        Start();
        FillFtpServer(ftp.port());
        auto* button = Control<QPushButton>("btn_test");

        Control<QLineEdit>("edtFile")->setText("uno/due");
        button->click();
        QCOMPARE(Messages(), QStringList{"Test Effettuato Correttamente"});

        dialogs->shown.clear();
        Control<QLineEdit>("edtFile")->setText("uno/tre");
        button->click();
        // A missing remote folder is reported by name, followed by the failure notice.
        QCOMPARE(Messages(), QStringList({"ERRORE: Cartella \"tre\" non trovata", "AVVISO: TEST FALLITO!!!"}));

        dialogs->shown.clear();
        // A wrong password fails at login; libcurl's reason follows the fixed texts.
        Control<QLineEdit>("edtConPassword")->setText("wrong");
        button->click();
        // The fixed texts, and libcurl's reason under them.
        QCOMPARE(Messages(), QStringList{"AVVISO: TEST FALLITO!!!\r\rImpossibile collegarsi al server\r"
                                         "Verificare la connessione ad internet o contattare l`amministratore del "
                                         "software\r\rAccess denied: 530"});
        QVERIFY(ReadFileBytes(SetupIni()).find("wrong") == std::string::npos);  // nothing saved
    }

    void ftpConnectionTestFollowsTheInstallationsTls() {
        const TestCertificates certs(env->tmp() + "/certs");
        std::filesystem::create_directories(env->tmp() + "/ftp-home/uno/due");
        LocalFtpServer ftp(env->tmp() + "/ftp-home", env->tmp() + "/ftp.log", "clock", "secret",
                           {"--certfile", certs.Server()});
        // TLS is required and the test authority is trusted.
        installation.Tls = {FtpTls::Required, certs.Authority(), ""};
        Start();
        FillFtpServer(ftp.port());
        Control<QLineEdit>("edtFile")->setText("uno/due");
        auto* button = Control<QPushButton>("btn_test");

        button->click();
        QCOMPARE(Messages(), QStringList{"Test Effettuato Correttamente"});
        // The server saw the TLS request before the successful test.
        QVERIFY(ftp.ReceivedLine("AUTH TLS"));

        // Without CaFile the server's authority is unknown: no login, the test fails.
        dialogs->shown.clear();
        ftp.ForgetCommands();
        // Without the CA file the server's certificate cannot be verified.
        installation.Tls.caFile.clear();
        button->click();
        QCOMPARE(Messages(), QStringList{"AVVISO: TEST FALLITO!!!\r\rImpossibile collegarsi al server\r"
                                         "Verificare la connessione ad internet o contattare l`amministratore del "
                                         "software\r\rSSL certificate problem: unable to get local issuer "
                                         "certificate"});
        QVERIFY(ftp.ReceivedLine("AUTH TLS"));
        // TLS is still requested, but the password is never sent.
        QVERIFY(!ftp.Received("PASS"));
    }
};

// Builds the Qt test entry point, which runs every private slot with init and cleanup around each
// one.
QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
