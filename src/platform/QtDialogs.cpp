#include "platform/QtDialogs.h"

#include "common/FileHelpers.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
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
        // The title bar, drawn by the window manager, cuts a long title short
        // in a prompt sized to its field: the field (which sets the width,
        // the layout governing the dialog's own minimum) leaves room for the
        // title in a bold face and for the title bar's buttons.
        QFont bold = dialog->font();
        bold.setBold(true);
        constexpr int kTitleBarButtons = 160;
        edit->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(title) + kTitleBarButtons);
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
