/*
 * Builds the About window's logo and company lines the first time it is shown, from a copy of the
 * installation settings taken at construction. Each show from hidden re-places the window; closing
 * hides it and brings the main window back. Both handlers run through the ErrorDispatcher guard.
 */
#include "terminal/AboutWindow.h"

#include "common/QtText.h"
#include "config/Installation.h"
#include "platform/ErrorDispatcher.h"
#include "platform/WindowHelpers.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The picture scaled in proportion to fit the logo's box (an SVG is drawn at
// that size, not stretched); a null pixmap when it cannot be read.
QPixmap LoadLogo(const std::string& path) {
    // The logo label then shows nothing.
    if (path.empty()) return {};  // an installation without a logo
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)));
    const QSize natural = reader.size();
    // For example, 386x242 scales to 193x121 and 400x100 to 193x48. When the size cannot be read,
    // no scaling is set and a failed read gives a null pixmap.
    if (natural.isValid()) reader.setScaledSize(natural.scaled(kLogoSize, Qt::KeepAspectRatio));
    return QPixmap::fromImage(reader.read());
}

}  // namespace

AboutWindow::AboutWindow(const InstallationSettings& installation, ErrorDispatcher& errors, QWidget* mainWindow,
                         QWidget* parent)
    : BuiltOnFirstShow(parent, Qt::Window), installation_(installation), errors_(errors), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Quorvel - About"));
}

void AboutWindow::BuildWindow() {
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(15, 15, 15, 15);
    // The window takes the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);  // sized to its content

    imgLogo = Named(new QLabel(this), "imgLogo");
    imgLogo->setFixedSize(kLogoSize);
    imgLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgLogo->setPixmap(LoadLogo(installation_.Logo));

    // The installation texts are Windows-1252 bytes; each line is bold Tahoma at the given pixel
    // size.
    const auto label = [this](const std::string& text, const char* name, int pixels) {
        QLabel* l = Named(new QLabel(FromCp1252(text), this), name);
        l->setFont(Tahoma(pixels, true));
        return l;
    };
    Label1 = label(installation_.Company, "Label1", 20);
    Label2 = label(installation_.Street, "Label2", 13);
    Label3 = label(installation_.Town, "Label3", 13);
    Label4 = label(installation_.Telephone, "Label4", 13);

    auto* texts = new QVBoxLayout;
    for (QLabel* l : {Label1, Label2, Label3, Label4}) texts->addWidget(l);
    // The stretch keeps the four lines at the top, level with the logo.
    texts->addStretch();
    grid->addWidget(imgLogo, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(texts, 0, 1);
}

void AboutWindow::FormShow() { PlaceWindow(this); }

void AboutWindow::FormClose() {
    hide();
    if (mainWindow_) mainWindow_->show();
}

void AboutWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as a restore after minimising, leave the window where the user put
    // it.
    if (!event->spontaneous()) Guarded(errors_, [this] { FormShow(); });
}

void AboutWindow::closeEvent(QCloseEvent* event) {
    // FormClose hides this window and shows the main window again; the close itself is always
    // accepted.
    Guarded(errors_, [this] { FormClose(); });
    event->accept();
}
