#include "punchfiles/ExportWindow.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/PrivateTempFolder.h"
#include "common/QtText.h"
#include "config/GlobalVar.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/FileManager.h"
#include "platform/SystemLog.h"
#include "platform/WindowHelpers.h"
#include "punchfiles/ExportRange.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kDateEntryError = QStringLiteral("Data Non Corretta : Premere ESC per annullare");

// Qt's mask: day and month digits optional ("0"), the four year digits
// required ("9"), "_" for an unfilled position.
const QString kDateMask = QStringLiteral("00/00/9999;_");

// Puts the cursor on the first unfilled place of the mask when it stands
// beyond it, so that typing fills the date from there.
void MoveToFirstFreePlace(QLineEdit* field) {
    const int free = field->displayText().indexOf(QLatin1Char('_'));
    if (free >= 0 && field->cursorPosition() > free && !field->hasSelectedText()) field->setCursorPosition(free);
}

// A text with blanks for unfilled positions, as a masked field takes it.
void SetFieldText(QLineEdit* field, const std::string& text) {
    field->setText(QString::fromLatin1(text).replace(QLatin1Char(' '), QLatin1Char('_')));
    MoveToFirstFreePlace(field);
}

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return true;
        default: return false;
    }
}

}  // namespace

ExportWindow::ExportWindow(ExportWindowServices services, QWidget* parent)
    : BuiltOnFirstShow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Esporta Timbrature"));
    Guarded(services_.errors, [this] { FormCreate(); });
    // From here on, an error that escapes a handler anywhere in the program
    // comes to this window.
    services_.errors.InstallHandler([this](const std::exception& error) { ApplicationEvents1Exception(error); });
}

void ExportWindow::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 15, 15, 15);
    outer->setSizeConstraint(QLayout::SetFixedSize);  // sized to its content

    GroupBox1 = Named(new QGroupBox(QStringLiteral("DIGITARE L'INTERVALLO DI DATE DA ESPORTARE"), this), "GroupBox1");
    auto* grid = new QGridLayout(GroupBox1);
    Label2 = Named(new QLabel(QStringLiteral("DA"), GroupBox1), "Label2");
    Label3 = Named(new QLabel(QStringLiteral("AL"), GroupBox1), "Label3");
    mskDataInizio = Named(new QLineEdit(GroupBox1), "mskDataInizio");
    mskDataFine = Named(new QLineEdit(GroupBox1), "mskDataFine");
    for (QLineEdit* field : {mskDataInizio, mskDataFine}) {
        field->setInputMask(kDateMask);
        SetFieldText(field, std::string(kEmptyDateField));
        QFont bold = field->font();
        bold.setBold(true);
        field->setFont(bold);
        field->setFrame(false);
        field->installEventFilter(this);
    }
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(mskDataInizio, 0, 1);
    grid->addWidget(Label3, 0, 2);
    grid->addWidget(mskDataFine, 0, 3);

    btnExit = Named(new QPushButton(QStringLiteral("Indietro"), this), "btnExit");
    btnExport = Named(new QPushButton(QStringLiteral("Esporta"), this), "btnExport");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnExit);
    buttons->addWidget(btnExport);
    outer->addWidget(GroupBox1);
    outer->addLayout(buttons);
    // Tab from AL goes on to Esporta, the step that follows the dates.
    setTabOrder(mskDataFine, btnExport);
    setTabOrder(btnExport, btnExit);

    for (QPushButton* button : {btnExit, btnExport}) button->installEventFilter(this);

    ErrorDispatcher& errors = services_.errors;
    connect(btnExit, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnExitClick(); }));
    connect(btnExport, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnExportClick(); }));
}

std::string ExportWindow::FieldText(const QLineEdit* field) {
    return ToCp1252(field->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')));
}

void ExportWindow::FormCreate() { PlaceWindow(this); }

void ExportWindow::FormShow() { btnExport->setEnabled(false); }

void ExportWindow::FormClose() {
    if (services_.mainWindow) services_.mainWindow->show();
    hide();
}

void ExportWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Guarded(services_.errors, [this] { FormShow(); });
}

void ExportWindow::closeEvent(QCloseEvent* event) {
    Guarded(services_.errors, [this] { FormClose(); });
    event->accept();
}

void ExportWindow::btnExitClick() { FormClose(); }

// The masked edit's own behaviour: Esc gives back the text the field had
// when it was entered, and leaving a changed field whose year is incomplete
// beeps, keeps the focus and raises the date-entry error; otherwise the
// field's exit handler runs.
bool ExportWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click or key on a button that took the focus from a field whose
    // exit is refused never goes through, whichever comes first: the click
    // or the taking back of the focus.
    if ((watched == btnExit || watched == btnExport) && refusedExit_ && IsInput(event->type())) return true;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field != mskDataInizio && field != mskDataFine) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // A click in the empty part of the field: typing starts at the first free place.
            MoveToFirstFreePlace(field);
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // Another window coming to the front (a message box, a menu) is
            // no entering or leaving of the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            // While the focus goes back to a field whose exit was refused,
            // the other field is only passed through.
            if (refocusing_ && refocusing_ != field) break;
            if (event->type() == QEvent::FocusIn) FieldEntered(field);
            else FieldLeft(field);
            break;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                field->setText(textOnEntry_);
                MoveToFirstFreePlace(field);
                field->setModified(false);
                return true;
            }
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ExportWindow::FieldEntered(QLineEdit* field) {
    if (refocusing_ == field) return;  // back after a refused exit: still the same edit
    textOnEntry_ = field->displayText();
    field->setModified(false);
}

void ExportWindow::FieldLeft(QLineEdit* field) {
    if (field->isModified() && !IsYearComplete(FieldText(field))) {
        QApplication::beep();
        // Once the focus has settled: take it back, then say why. The
        // message box is not opened from inside the focus change.
        refocusing_ = field;
        refusedExit_ = true;
        QTimer::singleShot(0, field, [this, field] {
            field->setFocus(Qt::OtherFocusReason);
            refocusing_ = nullptr;
            for (QPushButton* button : {btnExit, btnExport}) button->setDown(false);
            Guarded(services_.errors, [field] { throw EDBEditError(field, kDateEntryError.toStdString()); });
            refusedExit_ = false;
        });
    } else if (field == mskDataInizio) {
        Guarded(services_.errors, [this] { mskDataInizioExit(); });
    } else {
        Guarded(services_.errors, [this] { mskDataFineExit(); });
    }
}

void ExportWindow::mskDataInizioExit() { CheckDateOnExit(mskDataInizio); }

void ExportWindow::mskDataFineExit() { CheckDateOnExit(mskDataFine); }

// Esporta follows the field left last, even when the other holds a bad date.
void ExportWindow::CheckDateOnExit(QLineEdit* field) {
    const DateFieldCheck check = CheckDateField(FieldText(field));
    if (check == DateFieldCheck::Unchanged) return;
    const bool valid = check == DateFieldCheck::Valid;
    btnExport->setEnabled(valid);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, valid ? QColor(0, 0, 0) : QColor(255, 0, 0));
    field->setPalette(palette);
}

void ExportWindow::btnExportClick() {
    const std::string first = FieldText(mskDataInizio);
    const std::string last = FieldText(mskDataFine);
    if (first == kEmptyDateField || last == kEmptyDateField) {
        services_.dialogs.ShowMessage(QStringLiteral("Inserire intervallo di date per esportazione"));
        return;
    }
    // A blank in a day or month throws here: the export ends without a word.
    const std::int32_t lower = DateFieldNumber(first);
    const std::int32_t upper = DateFieldNumber(last);
    const std::string& pathTrsn = services_.GlobalVar.PathTrsn;
    // Creates a missing file, so that case exports zero lines.
    if (!IsFileWritable(pathTrsn)) {
        services_.dialogs.ShowMessage(QStringLiteral("Timbrature non trovate"));
        return;
    }
    // The working copy lives in a folder of this user's own for as long as
    // the export runs; a fixed name in the shared temporary folder would let
    // another user read the punches or put a file of theirs in its place.
    // Folders that a killed run left go first.
    RemovePrivateTempFolders(kExportFolderPrefix);
    const ScopedPrivateTempFolder folder(kExportFolderPrefix);
    if (folder.path().empty()) throw std::runtime_error("Unable to write to " + GetTempDirectory());
    const std::string exported = folder.path() + "/transactions_export.txt";
    const std::size_t count = ExportTrsnRange(pathTrsn, exported, lower, upper);

    FileDialogRequest request;
    request.title = QStringLiteral("Salvataggio timbrature esportate");
    request.filters = QStringList{QStringLiteral("Text file (*.txt)")};
    request.defaultSuffix = QStringLiteral("txt");
    request.confirmOverwrite = true;  // never replace a file without asking
    const QString chosen = services_.dialogs.SaveFileName(request);
    if (chosen.isEmpty()) {
        services_.dialogs.ShowMessage(QStringLiteral("Operazione Ammullata"));
        return;
    }
    const std::string target = QFile::encodeName(chosen).toStdString();
    // Never onto a file of the program's own (the punches among them),
    // whatever path names it. Otherwise the person agreed to replace an
    // existing file; it is replaced only once the whole copy is on disk, and
    // first what killed exports to that name left in the folder goes.
    const bool own = IsOneOf(target, ProgramFiles(services_.GlobalVar));
    if (!own) RemoveStaleTemporaries(target);
    if (own || !ReplaceFileWithCopy(target, exported)) {
        services_.dialogs.ShowMessage(QStringLiteral("ERRORE: impossibile salvare il file esportato"));
        return;
    }
    services_.dialogs.ShowMessage(QStringLiteral("Operazione completata: %1 timbrature esportate").arg(count));
    services_.files.ShowItem(target);
}

// The application-wide handler: the date-entry error of a date field is
// said; every other error is dropped from the screen and left in the system
// log.
void ExportWindow::ApplicationEvents1Exception(const std::exception& error) {
    const auto* entry = dynamic_cast<const EDBEditError*>(&error);
    if (entry && (entry->control == mskDataInizio || entry->control == mskDataFine)) {
        services_.dialogs.ShowMessage(kDateEntryError);
        return;
    }
    LogFailure(services_.errors.SystemLog(), "error not shown", error.what());
}
