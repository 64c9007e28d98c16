// The settings window's tabs: for each, the controls (Build); the controls
// bound to settings are filled, read and restored through the keys' table.
#include "setup/SettingsTabs.h"

#include "common/QtText.h"
#include "config/GlobalVar.h"
#include "config/SettingsCheck.h"
#include "config/StrToInt.h"
#include "platform/WindowHelpers.h"
#include "setup/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Every group box in the tabs is made here, so each gets its object name and BlueTitle as it is
// created.
QGroupBox* Group(QWidget* parent, const char* name, const QString& title) {
    auto* box = Named(new QGroupBox(title, parent), name);
    BlueTitle(box);
    return box;
}

// The text stands on the left of the box.
QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
    auto* box = Named(new QCheckBox(text, parent), name);
    TextOnLeft(box);
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) { return Named(new QLabel(text, parent), name); }

QLineEdit* Edit(QWidget* parent, const char* name) { return Named(new QLineEdit(parent), name); }

// Typed or pasted, only the digits 0-9 get in, at most maxDigits of them;
// Backspace works as usual. A validator rather than setMaxLength, which would
// also cut a longer value filled in from the settings and so change it at
// the next SALVA.
void DigitsOnly(QLineEdit* edit, int maxDigits = -1) {
    // With maxDigits 6 the pattern is "[0-9]{0,6}", so "123456" passes and a seventh digit is
    // refused. The default -1 gives "[0-9]*", which allows any number of digits. Both patterns
    // accept the empty text.
    const QString pattern = maxDigits < 0 ? QStringLiteral("[0-9]*") : QStringLiteral("[0-9]{0,%1}").arg(maxDigits);
    // The validator's parent is the field, so it is deleted together with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

// The application's style, but masking typed characters with "´" (U+00B4).
// A style sheet's lineedit-password-character would not reach the field's
// mask, which takes the character from its own style when the echo mode is set.
class AcuteAccentMask final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Only the mask character changes; every other hint goes to the base style.
        if (hint == SH_LineEdit_PasswordCharacter) return 0x00B4;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

void MaskWithAcuteAccent(QLineEdit* edit) {
    auto* style = new AcuteAccentMask;
    // QWidget::setStyle does not take ownership of the style, so making the field its parent is
    // what deletes it.
    style->setParent(edit);
    edit->setStyle(style);
    // This must come after setStyle: the mask character is read when Password mode is set, so
    // swapping the two lines would keep the default mask.
    edit->setEchoMode(QLineEdit::Password);
}

// A drop-down list that also takes typed text.
QComboBox* List(QWidget* parent, const char* name, const QStringList& items) {
    auto* list = Named(new QComboBox(parent), name);
    // Editable so that a value can also be typed in.
    list->setEditable(true);
    // NoInsert keeps typed text out of the items, so a text that is not in the list stays at index
    // -1 when it is saved.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    return list;
}

// The item whose text the list shows, -1 when there is none.
int ItemIndex(const QComboBox* list) {
    // The match is exact and case-sensitive. In cmbGetTime, typing "PC" gives 0, but "pc" gives
    // -1.
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// A labelled edit: the caption above the field.
QLineEdit* LabelledEdit(QWidget* parent, QGridLayout* grid, int row, const char* name, const QString& caption) {
    QLineEdit* edit = Edit(parent, name);
    // The label is named after the field plus "Label", e.g. "edtScartoELabel". As its buddy, the
    // field takes focus through the label's mnemonic.
    QLabel* label = Label(parent, (std::string(name) + "Label").c_str(), caption);
    label->setBuddy(edit);
    // Each labelled edit uses two rows spanning three columns, which is why callers pass rows 0
    // and 2, or 4 with rows 6 and 7 following.
    grid->addWidget(label, row, 0, 1, 3);
    grid->addWidget(edit, row + 1, 0, 1, 3);
    return edit;
}

QPushButton* SmallButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = Named(new QPushButton(text, parent), name);
    // The width is the height hint plus 4, which makes an almost square "!" button beside its
    // field.
    button->setFixedWidth(button->sizeHint().height() + 4);
    return button;
}

// A setting's value into its control, and back, as SettingsForm holds it:
// a field's text, a box "1" or "0" (filled from any boolean text), a list's
// item index ("-1" for none; an index outside the list selects nothing).
void Put(QWidget* control, const std::string& value) {
    // Any other kind of control throws, because a bound control with no conversion could not be
    // saved.
    if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(StrToBool(value));
    else if (auto* list = qobject_cast<QComboBox*>(control)) SelectItem(list, StrToInt(value));
    else if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(FromCp1252(value));
    else throw std::logic_error("a setting's control that is no box, list or field");
}

std::string Take(const QWidget* control) {
    // Take is the reverse of Put. A list filled with "1" selects item 1 and gives back "1", unless
    // the user typed a text that is not an item, which gives "-1".
    if (auto* box = qobject_cast<const QCheckBox*>(control)) return box->isChecked() ? "1" : "0";
    if (auto* list = qobject_cast<const QComboBox*>(control)) return std::to_string(ItemIndex(list));
    // The field's text is converted to Windows-1252 bytes, the form that SettingsForm holds.
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return ToCp1252(edit->text());
    throw std::logic_error("a setting's control that is no box, list or field");
}

}  // namespace

QWidget* SettingsTabs::BuildGenerale() {
    tabGenerale = Named(new QWidget, "tabGenerale");
    auto* column = new QVBoxLayout(tabGenerale);

    gbAzienda = Group(tabGenerale, "gbAzienda", QStringLiteral("PC"));
    auto* pc = new QGridLayout(gbAzienda);
    Label1 = Label(gbAzienda, "Label1", QStringLiteral("Seriale (id)"));
    // Bind records the pair (field, control) in bound_, which ControlOf searches. A control shown
    // for a key but never bound makes LoadTabs and SaveTabs throw.
    edtAzCod = Bind(Edit(gbAzienda, "edtAzCod"), &GlobalVar::Seriale);
    // The serial takes at most 6 digits.
    DigitsOnly(edtAzCod, 6);
    pc->addWidget(Label1, 0, 0);
    pc->addWidget(edtAzCod, 1, 0);

    GroupBox1 = Group(tabGenerale, "GroupBox1", QStringLiteral("DATA E ORA"));
    auto* time = new QGridLayout(GroupBox1);
    Label14 = Label(GroupBox1, "Label14", QStringLiteral("Origine Data/Ora"));
    // The item order is the stored value: PC is saved as "0" and SERVER as "1".
    cmbGetTime =
        Bind(List(GroupBox1, "cmbGetTime", {QStringLiteral("PC"), QStringLiteral("SERVER")}), &GlobalVar::OrigineTime);
    Label5 = Label(GroupBox1, "Label5",
                   QStringLiteral("Server (necessaria HTTP response con formato 'dd/mm/yyyy hh.mm.ss')"));
    edtDateTimeHost = Bind(Edit(GroupBox1, "edtDateTimeHost"), &GlobalVar::OrigineTimeServer);
    // The click handler is connected by the window, not here.
    BitBtn1 = SmallButton(GroupBox1, "BitBtn1", QStringLiteral("!"));  // asks the time server now
    time->addWidget(Label14, 0, 0, 1, 2);
    time->addWidget(cmbGetTime, 1, 0, 1, 2);
    time->addWidget(Label5, 2, 0, 1, 2);
    time->addWidget(edtDateTimeHost, 3, 0);
    time->addWidget(BitBtn1, 3, 1);

    // Bound so that SaveTabs reads it, although LoadTabs leaves it unfilled.
    chkAutorun = Bind(Check(tabGenerale, "chkAutorun", QStringLiteral("Esegui il programma all'avvio del PC")),
                      &GlobalVar::AutoRun);
    // After a save, SALVAClick sets this box to the init_test read back from the file.
    chk_inittest =
        Bind(Check(tabGenerale, "chk_inittest", QStringLiteral("Mantieni aggiornato lo stato della connessione")),
             &GlobalVar::InitTest);
    // Not bound: it writes its own key through EnablePrimoAvvio, not through SALVA.
    btnEnabledWizard = Named(new QPushButton(QStringLiteral("Abilita la Modalità \" PRIMO AVVIO \""), tabGenerale),
                             "btnEnabledWizard");

    // The casts give the initializer list a single element type, QWidget*.
    for (QWidget* control :
         {static_cast<QWidget*>(gbAzienda), static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(chkAutorun),
          static_cast<QWidget*>(chk_inittest), static_cast<QWidget*>(btnEnabledWizard)})
        column->addWidget(control);
    // The stretch keeps the controls at the top of the tab.
    column->addStretch();

    return tabGenerale;
}

QWidget* SettingsTabs::BuildFile(QStyle* style) {
    tabFile = Named(new QWidget, "tabFile");
    auto* column = new QVBoxLayout(tabFile);
    // One group per folder: caption, folder, open and default buttons.
    auto folderGroup = [&](const char* groupName, const QString& title, const char* labelName, const QString& caption,
                           const char* editName, SettingField field, const char* openName, const char* defaultName,
                           QLineEdit*& edit, QPushButton*& open, QPushButton*& byDefault) {
        QGroupBox* box = Group(tabFile, groupName, title);
        auto* grid = new QGridLayout(box);
        // These three folder fields are the folders that WriteSettingsForm builds the FILE paths
        // from.
        edit = Bind(Edit(box, editName), field);
        open = Named(new QPushButton(box), openName);
        // The icon comes from the style that BuildFile was given.
        open->setIcon(style->standardIcon(QStyle::SP_DirOpenIcon));
        byDefault = Named(new QPushButton(QStringLiteral("Imposta Predefinita"), box), defaultName);
        grid->addWidget(Label(box, labelName, caption), 0, 0, 1, 3);
        grid->addWidget(edit, 1, 0);
        grid->addWidget(open, 1, 1);
        grid->addWidget(byDefault, 1, 2);
        column->addWidget(box);
        return box;
    };
    GroupBox5 = folderGroup("GroupBox5", QStringLiteral("IMPOSTAZIONI DEL PROGRAMMA"), "lblDirIni",
                            QStringLiteral("Cartella del file 'setup.ini'"), "edtDirIni", &GlobalVar::DirIni, "BitBtn3",
                            "BitBtn4", edtDirIni, BitBtn3, BitBtn4);
    GroupBox7 = folderGroup("GroupBox7", QStringLiteral("SALVATAGGIO TIMBRATURE (SEMIONLINE / OFFLINE)"), "lblDirTrsn",
                            QStringLiteral("Cartella del file 'transactions.txt'"), "edtDirTrsn", &GlobalVar::DirTrsn,
                            "BitBtn2", "BitBtn5", edtDirTrsn, BitBtn2, BitBtn5);
    GroupBox8 = folderGroup("GroupBox8", QStringLiteral("ELENCO BADGE"), "lblDirBadge",
                            QStringLiteral("Cartella del file 'badge.txt'"), "edtDirBadge", &GlobalVar::DirBadge,
                            "BitBtn6", "BitBtn7", edtDirBadge, BitBtn6, BitBtn7);
    column->addStretch();

    return tabFile;
}

QWidget* SettingsTabs::BuildTimbro() {
    tabTimbro = Named(new QWidget, "tabTimbro");
    auto* column = new QVBoxLayout(tabTimbro);

    GroupBox4 = Group(tabTimbro, "GroupBox4", QStringLiteral("REGISTRAZIONE TIMBRATURE"));
    auto* mode = new QGridLayout(GroupBox4);
    Label15 = Label(GroupBox4, "Label15", QStringLiteral("Modalità"));
    // Online is saved as "0", Semi Online as "1" and Offline as "2".
    cmbModalita = Bind(List(GroupBox4, "cmbModalita",
                            {QStringLiteral("Online"), QStringLiteral("Semi Online"), QStringLiteral("Offline")}),
                       &GlobalVar::Modalita);
    lblConnessione = Label(GroupBox4, "lblConnessione", QStringLiteral("Connessione Online"));
    // With its single item this list saves either "0" or "-1".
    cmbConnessione = Bind(List(GroupBox4, "cmbConnessione", {QStringLiteral("HTTP")}), &GlobalVar::ConnessioneOnline);
    mode->addWidget(Label15, 0, 0);
    mode->addWidget(cmbModalita, 1, 0);
    mode->addWidget(lblConnessione, 0, 1);
    mode->addWidget(cmbConnessione, 1, 1);

    GroupBox6 = Group(tabTimbro, "GroupBox6", QStringLiteral("AGGIUSTA ORARIO DI TIMBRATURA"));
    auto* offsets = new QGridLayout(GroupBox6);
    // The two offsets fill rows 0-1 and 2-3 of the group.
    edtScartoE = Bind(LabelledEdit(GroupBox6, offsets, 0, "edtScartoE",
                                   QStringLiteral("Scarto in ENTRATA (differenza in secondi con l'orario effettivo)")),
                      &GlobalVar::ScartoEntrata);
    edtScartoU = Bind(LabelledEdit(GroupBox6, offsets, 2, "edtScartoU",
                                   QStringLiteral("Scarto in USCITA (differenza in secondi con l'orario effettivo)")),
                      &GlobalVar::ScartoUscita);

    GroupBox9 = Group(tabTimbro, "GroupBox9", QStringLiteral("BADGE"));
    auto* badge = new QVBoxLayout(GroupBox9);
    chkCheckBadge =
        Bind(Check(GroupBox9, "chkCheckBadge", QStringLiteral("Esegui controllo di validità del badge immesso")),
             &GlobalVar::CheckBadge);
    chkCheckBadge->setToolTip(
        QStringLiteral("Se non spuntato, sarà possibile timbrare con qualsiasi numero di badge venga immesso"));
    badge->addWidget(chkCheckBadge);

    GroupBox3 = Group(tabTimbro, "GroupBox3", QStringLiteral("RECORD"));
    auto* record = new QGridLayout(GroupBox3);
    edtRecord = Bind(LabelledEdit(GroupBox3, record, 0, "edtRecord",
                                  QStringLiteral("Tracciato (standard = aaaammgg,hhiiss,v,c,b,00,0,1,mac)")),
                     &GlobalVar::Record);
    // Hiding the group does not unbind the field, so its key is still filled and read like the
    // others.
    GroupBox3->hide();

    // All four are QGroupBox*, so the list needs no casts.
    for (QWidget* box : {GroupBox4, GroupBox6, GroupBox9, GroupBox3}) column->addWidget(box);
    column->addStretch();
    return tabTimbro;
}

QWidget* SettingsTabs::BuildHttp() {
    tabHttp = Named(new QWidget, "tabHttp");
    auto* column = new QVBoxLayout(tabHttp);
    GroupBox2 = Group(tabHttp, "GroupBox2", QStringLiteral("SERVER"));
    auto* grid = new QGridLayout(GroupBox2);
    Label11 = Label(GroupBox2, "Label11", QStringLiteral("Master"));
    edtHttpMaster = Bind(Edit(GroupBox2, "edtHttpMaster"), &GlobalVar::Master);
    Label12 = Label(GroupBox2, "Label12", QStringLiteral("Online Message"));
    // Made before the template field and placed in column 0 of the same row, so "../" reads as the
    // start of the template.
    Label16 = Label(GroupBox2, "Label16", QStringLiteral("../"));  // before the template: it follows Master
    edtHttpOnline = Bind(Edit(GroupBox2, "edtHttpOnline"), &GlobalVar::OnlineMessage);
    // Button8's handler fills the field with the standard template.
    Button8 = SmallButton(GroupBox2, "Button8", QStringLiteral("!"));  // puts the standard template back
    grid->addWidget(Label11, 0, 0, 1, 3);
    grid->addWidget(edtHttpMaster, 1, 0, 1, 3);
    grid->addWidget(Label12, 2, 0, 1, 3);
    grid->addWidget(Label16, 3, 0);
    grid->addWidget(edtHttpOnline, 3, 1);
    grid->addWidget(Button8, 3, 2);
    // The Database edit takes rows 4-5, which leaves rows 6-7 for the variable list below it.
    edtDatabase =
        Bind(LabelledEdit(GroupBox2, grid, 4, "edtDatabase", QStringLiteral("Database")), &GlobalVar::Database);
    Label13 = Label(GroupBox2, "Label13", QStringLiteral("Descrizione variabili GET"));
    // Read-only and unbound: the text only explains the placeholders and is never saved.
    Memo1 = Named(new QPlainTextEdit(GroupBox2), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setPlainText(
        QStringLiteral("$trsn$ = timbratura\n$id$ = seriale pc\n$mac$ = mac address\n"
                       "$date$ = data timbro\n$time$ = orario timbro\n"
                       "$archivio$ = database vaspo\n"
                       "$procedura$ = onlinemsg / batchmsg / keepalive"));
    grid->addWidget(Label13, 6, 0, 1, 3);
    grid->addWidget(Memo1, 7, 0, 1, 3);
    column->addWidget(GroupBox2);

    return tabHttp;
}

QWidget* SettingsTabs::BuildFTP() {
    tabFTP = Named(new QWidget, "tabFTP");
    auto* column = new QVBoxLayout(tabFTP);
    chkExportFTP = Bind(
        Check(tabFTP, "chkExportFTP", QStringLiteral("Attiva il servizio di invio automatico delle timbrature in FTP")),
        &GlobalVar::ExportFTP);
    CONNESSIONE = Group(tabFTP, "CONNESSIONE", QStringLiteral("SERVER"));
    auto* grid = new QGridLayout(CONNESSIONE);
    int row = 0;
    // Each call puts a label in column 0 and its control in column 1 of the next row. The call
    // order is therefore the visual order: Host in row 0 through the remote path in row 6.
    auto field = [&](QLabel*& label, const char* labelName, const QString& caption, QWidget* control) {
        label = Label(CONNESSIONE, labelName, caption);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    };
    edtConHost = Bind(Edit(CONNESSIONE, "edtConHost"), &GlobalVar::Host);
    edtConPort = Bind(Edit(CONNESSIONE, "edtConPort"), &GlobalVar::Port);
    // The port takes at most 7 digits.
    DigitsOnly(edtConPort, 7);
    edtConUsername = Bind(Edit(CONNESSIONE, "edtConUsername"), &GlobalVar::Username);
    edtConPassword = Bind(Edit(CONNESSIONE, "edtConPassword"), &GlobalVar::Password);
    MaskWithAcuteAccent(edtConPassword);
    edtConTimeout = Bind(Edit(CONNESSIONE, "edtConTimeout"), &GlobalVar::Timeout);
    // The time-out takes any number of digits.
    DigitsOnly(edtConTimeout);
    // The box has no text of its own; Label9 in the same row names it.
    chk_passivemode = Bind(Named(new QCheckBox(CONNESSIONE), "chk_passivemode"), &GlobalVar::PassiveMode);
    edtFile = Bind(Edit(CONNESSIONE, "edtFile"), &GlobalVar::Dir);
    field(Label2, "Label2", QStringLiteral("Host"), edtConHost);
    field(Label7, "Label7", QStringLiteral("Porta"), edtConPort);
    field(Label3, "Label3", QStringLiteral("Username"), edtConUsername);
    field(Label4, "Label4", QStringLiteral("Password"), edtConPassword);
    field(Label8, "Label8", QStringLiteral("Timeout (sec)"), edtConTimeout);
    field(Label9, "Label9", QStringLiteral("Mod. Passiva"), chk_passivemode);
    field(Label6, "Label6", QStringLiteral("Percorso File Remoto (su server)"), edtFile);
    btn_test = Named(new QPushButton(QStringLiteral("Effetua test di connessione"), CONNESSIONE), "btn_test");
    // Hidden, yet still placed in row 7 and wired by the window to btn_testClick.
    btn_test->hide();
    grid->addWidget(btn_test, row, 0, 1, 2);

    column->addWidget(chkExportFTP);
    column->addWidget(CONNESSIONE);
    column->addStretch();
    return tabFTP;
}

QWidget* SettingsTabs::BuildTask() {
    tabTask = Named(new QWidget, "tabTask");
    auto* column = new QVBoxLayout(tabTask);
    GroupBox10 = Group(tabTask, "GroupBox10", QStringLiteral("INVIO TIMBRATURE - FTP"));
    auto* lines = new QVBoxLayout(GroupBox10);
    // The window hides this tab, but the box stays bound, and SALVAClick reads it for
    // SetSendTasks.
    chkTaskSendTrsn = Bind(Check(GroupBox10, "chkTaskSendTrsn",
                                 QStringLiteral("Attiva il servizio di invio automatico delle timbrature in FTP")),
                           &GlobalVar::SendTrsn);
    Label19 = Label(GroupBox10, "Label19", QStringLiteral("Il servizio verrà attivato nei seguenti casi:"));
    Label20 = Label(GroupBox10, "Label20", QStringLiteral("avvio del PC"));
    Label21 = Label(GroupBox10, "Label21", QStringLiteral("avvio di Quorvel"));
    Label22 = Label(GroupBox10, "Label22", QStringLiteral("ogni 6 ore"));
    for (QWidget* control :
         {static_cast<QWidget*>(chkTaskSendTrsn), static_cast<QWidget*>(Label19), static_cast<QWidget*>(Label20),
          static_cast<QWidget*>(Label21), static_cast<QWidget*>(Label22)})
        lines->addWidget(control);
    column->addWidget(GroupBox10);
    column->addStretch();
    return tabTask;
}

// A linear search in binding order; if a field was bound twice, the first control wins.
QWidget* SettingsTabs::ControlOf(SettingField field) const {
    for (const auto& [bound, control] : bound_)
        if (bound == field) return control;
    throw std::logic_error("a setting shown in the settings window without its control");
}

void SettingsTabs::LoadTabs(const GlobalVar& g, std::span<const SettingKey> keys) {
    for (const SettingKey& key : keys) {
        // Keys the table does not show in the settings window have no control and are skipped.
        if (!key.Has(kInSettingsWindow)) continue;
        // chkAutorun shows whether the start-with-session entry exists
        // (FormCreate ticks it), not the stored AutoRun.
        if (key.field == SettingField(&GlobalVar::AutoRun)) continue;
        // SettingText gives the key's value in g as text, and Put turns it into the control's
        // state.
        Put(ControlOf(key.field), SettingText(key, g));
    }
}

// The loop runs over the form's own table, so each value lands in its own key's row. Keys not
// shown in the window keep whatever the form holds.
void SettingsTabs::SaveTabs(SettingsForm& form) const {
    for (const SettingKey& key : form.Keys())
        if (key.Has(kInSettingsWindow)) form[key.field] = Take(ControlOf(key.field));
}

// Only the controls change; nothing reaches the file until SALVA.
void SettingsTabs::RestoreTabs(const SettingDefaults& defaults, std::span<const SettingKey> keys) {
    for (const SettingKey& key : keys)
        if (key.Has(kInSettingsWindow) && key.restoreDefault)
            Put(ControlOf(key.field), DefaultText(key.restoreDefault, defaults));
}
