#include "platform/QtDialogs.h"

#include "common/FileHelpers.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kCaption = QString::fromLatin1(kAppTitle);

// Texts of this system end their lines with CR LF, some with a lone CR.
QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The width a box needs for its title in the title bar, which the window
// manager draws and cuts short ("Q…el") in a box sized to its text alone:
// the title in a bold face and the title bar's buttons.
int TitleBarWidth(const QWidget* box, const QString& title) {
    QFont bold = box->font();
    bold.setBold(true);
    constexpr int kTitleBarButtons = 160;
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarButtons;
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
    MakeMessageBox(icon, text, QApplication::activeWindow())->exec();
}

QString RunFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.filters.isEmpty()) {
        dialog.setNameFilters(request.filters);
        if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
            dialog.selectNameFilter(request.filters.at(request.selectedFilter));
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& text, QWidget* parent,
                                            const QString& caption) {
    auto box = std::make_unique<QMessageBox>(icon, caption, QString(), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(WithLineBreaks(text));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // A message box sets its own size from its text; an empty row of the
    // title's width keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(box.get(), caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void QtDialogs::ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }

void QtDialogs::ShowError(const QString& text) { ShowBox(QMessageBox::Critical, text); }

std::unique_ptr<QInputDialog> MakePasswordPrompt(const QString& title, const QString& prompt) {
    // No parent: the prompt is centred on the screen.
    auto dialog = std::make_unique<QInputDialog>();
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Password);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    if (auto* edit = dialog->findChild<QLineEdit*>()) {
        edit->setMaxLength(255);
        // The field sets the prompt's width (the layout governs the dialog's
        // own minimum): it leaves room for the whole title.
        edit->setMinimumWidth(TitleBarWidth(dialog.get(), title));
    }
    return dialog;
}

QString QtDialogs::PromptPassword(const QString& title, const QString& prompt) {
    const auto dialog = MakePasswordPrompt(title, prompt);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->textValue();
}

bool QtDialogs::AskOkCancel(const QString& caption, const QString& text) {
    const auto box = MakeMessageBox(QMessageBox::Warning, text, QApplication::activeWindow(), caption);
    QAbstractButton* ok = box->buttons().constFirst();
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(ok));
    box->exec();
    return box->clickedButton() == ok;
}

QString QtDialogs::OpenFileName(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

QString QtDialogs::SaveFileName(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptSave);
}
