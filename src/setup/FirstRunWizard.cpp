/*
 * Builds the five-page first-run window and walks the user through it. BuildWindow creates each
 * page as a fixed-size group box holding a column with a closing stretch and a bottom row of
 * buttons, then FormCreate hides them all. Each programmatic show runs FormShow, which positions
 * the pages, shows page 1, loads the stored answers into the fields and queues the hiding of the
 * main window. The Avanti and Indietro buttons only call ShowPage, which shows one page and sizes
 * the window to it. FINE checks and writes the answers and brings back the main window, while ESCI
 * or closing the window call the endProgram service.
 */
#include "setup/FirstRunWizard.h"

#include "common/QtText.h"
#include "config/GlobalVar.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/StartupIntegration.h"
#include "platform/WindowHelpers.h"
#include "setup/WizardSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Every page's fixed size; ShowPage derives the window size from it.
constexpr int kPageWidth = 385;
constexpr int kPageHeight = 169;
// The left offset of every page, and the margin ShowPage adds to the right of and below the shown
// page.
constexpr int kBorder = 15;

// A read-only text without border on the window's background.
QTextEdit* PageText(QGroupBox* page, const char* name, const QStringList& lines) {
    auto* text = Named(new QTextEdit(page), name);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFocusPolicy(Qt::NoFocus);
    // The lines are broken by hand: small enough that each fits the page.
    text->setFont(Tahoma(10));
    text->setLineWrapMode(QTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The base is painted in the window colour so the text looks like part of the page.
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    text->setPalette(palette);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    return text;
}

}  // namespace

void EndProgram() { QCoreApplication::exit(0); }

// Only the name and title are set here; the widgets wait for BuildWindow.
FirstRunWizard::FirstRunWizard(FirstRunWizardServices services, QWidget* parent)
    : BuiltOnFirstShow(parent, Qt::Window), services_(std::move(services)) {
    setObjectName(QStringLiteral("frmWizard"));
    setWindowTitle(QStringLiteral("Quorvel - Primo Avvio"));
}

// Pages are built in order before FormCreate, which hides them through pages_; gb1 must already be
// assigned when page 1's buttons are added, for PageButton's test.
void FirstRunWizard::BuildWindow() {
    BuildPage1();
    BuildPage2();
    BuildPage3();
    BuildPage4();
    BuildPage5();
    Guarded(services_.errors, [this] { FormCreate(); });
}

QGroupBox* FirstRunWizard::Page(const char* name, const QString& title) {
    auto* page = Named(new QGroupBox(title, this), name);
    BlueTitle(page);
    page->setFixedSize(kPageWidth, kPageHeight);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The column ends with the stretch and then the button row; PageButton and LabelledEdit rely
    // on this order.
    column->addStretch();
    column->addLayout(buttons);
    // The index comes from the third character of the name: "gb3" gives '3' - '1' = 2.
    pages_[static_cast<std::size_t>(name[2] - '1')] = page;  // "gb1" .. "gb5"
    return page;
}

// The page's buttons sit in a row at its bottom, right-aligned in the order
// added; the first button of page 1, ESCI, goes to the left.
QPushButton* FirstRunWizard::PageButton(QGroupBox* page, const char* name, const QString& text,
                                        void (FirstRunWizard::*handler)()) {
    auto* button = Named(new QPushButton(text, page), name);
    button->setFixedSize(75, 25);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    // The button row is the column's last item, as Page built it; the casts depend on that shape.
    auto* row = static_cast<QHBoxLayout*>(column->itemAt(column->count() - 1)->layout());
    // The row holds only the stretch before its first button, so only ESCI lands on the left, and
    // "Avanti" goes after the stretch.
    if (page == gb1 && row->count() == 1) row->insertWidget(0, button);  // ESCI, before the stretch
    else row->addWidget(button);
    // The handler runs through the member pointer, inside the errors service's guard.
    connect(button, &QPushButton::clicked, this,
            GuardedSlot(services_.errors, [this, handler] { (this->*handler)(); }));
    return button;
}

// A caption above its field, added before the page's closing stretch.
QLineEdit* FirstRunWizard::LabelledEdit(QGroupBox* page, const char* labelName, const QString& caption,
                                        const char* editName, QLabel*& label) {
    auto* edit = Named(new QLineEdit(page), editName);
    label = Named(new QLabel(caption, page), labelName);
    label->setBuddy(edit);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    // count - 2 is the stretch: on an empty page, count 2, the caption goes at 0; on page 3, after
    // the mode's caption and list, count 4, it goes at 2.
    const int at = column->count() - 2;
    column->insertWidget(at, label);
    column->insertWidget(at + 1, edit);
    return edit;
}

void FirstRunWizard::BuildPage1() {
    gb1 = Page("gb1", QStringLiteral("PRIMA CONFIGURAZIONE DEL SOFTWARE"));
    RichEdit1 = PageText(
        gb1, "RichEdit1",
        {QStringLiteral("BENVENUTI NEL PROGRAMMA DI REGISTRAZIONE DELLE "), QStringLiteral("TIMBRATURE DA PC."),
         QString(), QStringLiteral("IN QUESTA PRIMA FASE DI AVVIO È NECESSARIO CONTATTARE "),
         QStringLiteral("IL TECNICO DELLA SOCIETA VELT PER LA CORRETTA "),
         QStringLiteral("INSTALLAZIONE DEL SOFTWARE. ")});
    // Stretch factor 1 lets the text take the spare height above the closing stretch.
    static_cast<QVBoxLayout*>(gb1->layout())->insertWidget(0, RichEdit1, 1);
    btnPrev1 = PageButton(gb1, "btnPrev1", QStringLiteral("ESCI"), &FirstRunWizard::btnPrev1Click);
    btnNext1 = PageButton(gb1, "btnNext1", QStringLiteral("Avanti"), &FirstRunWizard::btnNext1Click);
}

void FirstRunWizard::BuildPage2() {
    gb2 = Page("gb2", QStringLiteral("IDENTIFICAZIONE DEL PC"));
    edtSeriale =
        LabelledEdit(gb2, "Label1", QStringLiteral("Digitare il codice seriale che identifica il dispostivo in uso"),
                     "edtSeriale", Label1);
    btnPrev2 = PageButton(gb2, "btnPrev2", QStringLiteral("Indietro"), &FirstRunWizard::btnPrev2Click);
    btnNext2 = PageButton(gb2, "btnNext2", QStringLiteral("Avanti"), &FirstRunWizard::btnNext2Click);
    EnterGoesForward(edtSeriale, btnNext2);
}

// Enter in the page's field presses its forward button, as a click would.
void FirstRunWizard::EnterGoesForward(QLineEdit* field, QPushButton* forward) {
    connect(field, &QLineEdit::returnPressed, forward, &QPushButton::click);
}

void FirstRunWizard::BuildPage3() {
    gb3 = Page("gb3", QStringLiteral("REGISTRAZIONE ED INVIO TIMBRATURE"));
    auto* column = static_cast<QVBoxLayout*>(gb3->layout());
    Label2 = Named(new QLabel(QStringLiteral("Modalià"), gb3), "Label2");
    cmbModalita = Named(new QComboBox(gb3), "cmbModalita");
    cmbModalita->addItems({QStringLiteral("Online"), QStringLiteral("Semionline"), QStringLiteral("Offline")});
    Label2->setBuddy(cmbModalita);
    // Inserted before the LabelledEdit calls, so the mode stays on top and the database and FTP
    // fields stack below it.
    column->insertWidget(0, Label2);
    column->insertWidget(1, cmbModalita, 0, Qt::AlignLeft);
    edtDatabase = LabelledEdit(gb3, "Label3", QStringLiteral("Database di destinazione online"), "edtDatabase", Label3);
    edtFTPDir = LabelledEdit(gb3, "Label4", QStringLiteral("Directory per esportazione FTP"), "edtFTPDir", Label4);
    column->setSpacing(2);
    btnPrev3 = PageButton(gb3, "btnPrev3", QStringLiteral("Indietro"), &FirstRunWizard::btnPrev3Click);
    btnNext3 = PageButton(gb3, "btnNext3", QStringLiteral("Avanti"), &FirstRunWizard::btnNext3Click);
    EnterGoesForward(edtDatabase, btnNext3);
    EnterGoesForward(edtFTPDir, btnNext3);
}

void FirstRunWizard::BuildPage4() {
    gb4 = Page("gb4", QStringLiteral("BADGE VALIDI"));
    auto* column = static_cast<QVBoxLayout*>(gb4->layout());
    chkCheckBadge =
        Named(new QCheckBox(QStringLiteral("Esegui controllo di validità del badge immesso"), gb4), "chkCheckBadge");
    TextOnLeft(chkCheckBadge);
    chkCheckBadge->setToolTip(
        QStringLiteral("Se non spuntato, sarà possibile timbrare con qualsiasi numero di badge venga immesso"));
    Button5 = Named(new QPushButton(QStringLiteral("Imposta i badge validi"), gb4), "Button5");
    column->insertWidget(0, chkCheckBadge, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    column->insertWidget(1, Button5, 0, Qt::AlignLeft);
    // Not a PageButton, so it stays in the column instead of joining the bottom row.
    connect(Button5, &QPushButton::clicked, this, GuardedSlot(services_.errors, [this] { Button5Click(); }));
    btnPrev4 = PageButton(gb4, "btnPrev4", QStringLiteral("Indietro"), &FirstRunWizard::btnPrev4Click);
    btnNext4 = PageButton(gb4, "btnNext4", QStringLiteral("Avanti"), &FirstRunWizard::btnNext4Click);
}

void FirstRunWizard::BuildPage5() {
    gb5 = Page("gb5", QStringLiteral("CONFIGURAZIONE COMPLETATA"));
    RichEdit2 = PageText(gb5, "RichEdit2",
                         {QStringLiteral("LA CONFIGURAZIONE È STATA COMPLETATA"), QString(),
                          QStringLiteral("È ORA POSSIBILE UTILIZZARE IL SOFTWARE")});
    static_cast<QVBoxLayout*>(gb5->layout())->insertWidget(0, RichEdit2, 1);
    btnPrev5 = PageButton(gb5, "btnPrev5", QStringLiteral("Indietro"), &FirstRunWizard::btnPrev5Click);
    btnFine = PageButton(gb5, "btnFine", QStringLiteral("FINE"), &FirstRunWizard::btnFineClick);
}

void FirstRunWizard::ShowPage(int n) {
    // Every page is hidden first, so only the chosen one is visible.
    for (QGroupBox* page : pages_) page->hide();
    QGroupBox* page = pages_[static_cast<std::size_t>(n - 1)];
    page->show();
    // The window is as big as the page it shows, with the border around it.
    setFixedSize(page->x() + kPageWidth + kBorder, page->y() + kPageHeight + kBorder);
    // Typing goes to the page's first field, or its forward button where it
    // has none; the focus never stays on a button of a hidden page.
    QWidget* const first[] = {btnNext1, edtSeriale, cmbModalita, chkCheckBadge, btnFine};
    // The array is in page order; n must be 1 to 5.
    first[n - 1]->setFocus(Qt::OtherFocusReason);
}

void FirstRunWizard::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, such as a restore; show() itself
    // gives a non-spontaneous one.
    QWidget::showEvent(event);
    // Only becoming visible from hidden starts again, not a restore after minimising.
    if (!event->spontaneous()) Guarded(services_.errors, [this] { FormShow(); });
}

void FirstRunWizard::closeEvent(QCloseEvent* event) {
    // The close is accepted, and FormClose then ends the program.
    event->accept();
    Guarded(services_.errors, [this] { FormClose(); });
}

void FirstRunWizard::FormCreate() {
    PlaceWindow(this);
    // The pages stay hidden until FormShow picks page 1.
    for (QGroupBox* page : pages_) page->hide();
}

void FirstRunWizard::FormShow() {
    // Pages 1 and 2 sit at (15, 15) and the others at (15, 0), so ShowPage makes the window 199
    // high for the first two and 184 for the rest.
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->move(kBorder, i < 2 ? kBorder : 0);
    ShowPage(1);

    // The main window is hidden once its own showing, which showed this
    // window, has ended; the start-with-session entry follows the setting
    // read. Both happen also when a read fails.
    WizardAnswers answers = Answers();
    const auto finish = [this, &answers] {
        ShowAnswers(answers);
        // Queued, so it runs only after the event now being handled is done.
        QMetaObject::invokeMethod(
            this, [this] { Guarded(services_.errors, [this] { HideMainWindow(); }); }, Qt::QueuedConnection);
        services_.startup.SetAutoRun(services_.GlobalVar.AutoRun);
    };
    try {
        ReadWizardSettings(services_.GlobalVar, answers);
    } catch (...) {
        finish();
        // Rethrown after finish, so the read's error still reaches the Guarded call around
        // FormShow.
        throw;
    }
    finish();
}

void FirstRunWizard::HideMainWindow() {
    // With no main window set, there is nothing to hide.
    if (services_.mainWindow) services_.mainWindow->hide();
}

void FirstRunWizard::FormClose() { services_.endProgram(); }

void FirstRunWizard::btnPrev1Click() { services_.endProgram(); }

void FirstRunWizard::Button5Click() {
    // Until SetBadgeWindow gives a window, the button does nothing.
    if (!badges_) return;
    badges_->show();
    badges_->raise();
    badges_->activateWindow();
}

WizardAnswers FirstRunWizard::Answers() const {
    WizardAnswers answers;
    answers.Seriale = ToCp1252(edtSeriale->text());
    // 0 Online, 1 Semionline, 2 Offline, in the list's order; -1 when nothing is selected.
    answers.Modalita = cmbModalita->currentIndex();
    answers.CheckBadge = chkCheckBadge->isChecked();
    answers.Database = ToCp1252(edtDatabase->text());
    answers.Dir = ToCp1252(edtFTPDir->text());
    return answers;
}

void FirstRunWizard::ShowAnswers(const WizardAnswers& answers) {
    edtSeriale->setText(FromCp1252(answers.Seriale));
    // A stored mode outside the list selects none.
    SelectItem(cmbModalita, answers.Modalita);
    chkCheckBadge->setChecked(answers.CheckBadge);
    edtDatabase->setText(FromCp1252(answers.Database));
    edtFTPDir->setText(FromCp1252(answers.Dir));
}

void FirstRunWizard::btnFineClick() {
    const WizardAnswers answers = Answers();
    // As the settings window's SALVA: a value that would not read back as
    // written is refused, and nothing is written.
    if (const auto problem = CheckWizardAnswers(answers)) {
        // The wizard stays open on its page so the value can be corrected.
        services_.dialogs.ShowMessage(FromCp1252(*problem));
        return;
    }
    WriteWizardAnswers(services_.GlobalVar, answers);
    // hide() sends no close event, so closeEvent, and with it endProgram, is not triggered.
    hide();
    // The main window's showing reloads the settings and, PrimoAvvio now
    // false, no longer shows this window.
    if (services_.mainWindow) services_.mainWindow->show();
}
