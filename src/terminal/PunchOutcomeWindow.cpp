/*
 * Shows how a punch ended in a window that never takes focus. It holds three panels: Yes with a
 * green tick, No with a red cross, and Wrn with an orange "!". At most one panel is visible at a
 * time. The panels are created by BuildWindow when EnsureBuilt first runs. ShowPanel hides them
 * all, fills the chosen panel's description and info, and shows it. FitToVisiblePanel then sizes
 * the window to that panel, or to 1×1 when none shows. ShowBeside narrows the panels to the screen
 * and places this window beside the main window, moving the main window when the placement
 * requires it.
 */
#include "terminal/PunchOutcomeWindow.h"

#include "common/QtText.h"
#include "platform/WindowHelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPanelWidth = 521;
constexpr int kPanelHeight = 145;
// Pictures are square. Centred in a 145-pixel panel, they sit at y = (145 − 105) / 2 = 20.
constexpr int kPictureSize = 105;

// A round button in the panel's colour with a white tick, cross or "!".
QPixmap OutcomePicture(const QColor& colour, QChar symbol) {
    QPixmap pixmap(kPictureSize, kPictureSize);
    // The transparent fill lets the white panel show through around the circle.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(130), 3));
    p.setBrush(colour);
    // The circle is inset by 4 pixels, which keeps the 3-pixel outline inside the pixmap; its
    // diameter is 97.
    p.drawEllipse(QRectF(4, 4, kPictureSize - 8, kPictureSize - 8));
    QPen white(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    if (symbol == QChar('v')) {
        QPainterPath tick;
        tick.moveTo(30, 54);
        tick.lineTo(46, 71);
        tick.lineTo(76, 36);
        p.drawPath(tick);
    } else if (symbol == QChar('x')) {
        p.drawLine(QPointF(35, 35), QPointF(70, 70));
        p.drawLine(QPointF(70, 35), QPointF(35, 70));
    } else {
        p.drawLine(QPointF(52.5, 26), QPointF(52.5, 62));
        p.setBrush(Qt::white);
        p.drawPoint(QPointF(52.5, 79));
    }
    return pixmap;
}

}  // namespace

PunchOutcomeWindow::PunchOutcomeWindow(QWidget* parent)
    : BuiltOnFirstShow(parent, Qt::Window | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("PunchOutcomeWindow");
    setWindowTitle(QStringLiteral("Esito Timbratura"));
    // It shows the outcome and never takes the keyboard: the next employee's
    // reader types into the main window's badge field.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void PunchOutcomeWindow::BuildWindow() {
    yes_ = MakePanel("Yes", "imgYes", QColor(0, 170, 0), QChar('v'));
    no_ = MakePanel("No", "imgNo", QColor(220, 0, 0), QChar('x'));
    wrn_ = MakePanel("Wrn", "Image1", QColor(255, 140, 0), QChar('!'));
    FitToVisiblePanel();  // placed beside the main window as it shows (ShowBeside)
}

PunchOutcomeWindow::Panel PunchOutcomeWindow::MakePanel(const QString& suffix, const QString& imageName,
                                                        const QColor& colour, QChar symbol) {
    auto* box = new QGroupBox(this);
    // The box is named "gb" + suffix. SizePanel strips these two letters to find "texts" + suffix,
    // so both names must keep this pattern.
    box->setObjectName("gb" + suffix);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Qt::white);
    box->setPalette(palette);
    box->setFlat(true);

    auto* picture = new QLabel(box);
    picture->setObjectName(imageName);
    picture->setPixmap(OutcomePicture(colour, symbol));
    picture->setScaledContents(true);
    picture->setGeometry(12, (kPanelHeight - kPictureSize) / 2, kPictureSize, kPictureSize);

    auto line = [box](const QString& name, const QString& text, const QFont& font) {
        auto* label = new QLabel(text, box);
        label->setObjectName(name);
        label->setFont(font);
        return label;
    };
    auto* texts = new QWidget(box);
    texts->setObjectName("texts" + suffix);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    // Both Yes and Wrn use the "correct" title; only the No panel says the punch failed.
    const QString title = suffix == "No" ? QStringLiteral("Timbratura Fallita") : QStringLiteral("Timbratura Corretta");
    QLabel* titleLabel = line("lbl" + suffix + "1", title, Tahoma(20, true));
    QLabel* description = line("lbl" + suffix + "2", QStringLiteral("Descrizione Timbro"), Tahoma(13, false));
    QLabel* info = line("lbl" + suffix + "3", QStringLiteral("Info"), font());
    for (QLabel* label : {titleLabel, description, info}) {
        // The labels are reparented into the text column so that its layout places them.
        label->setParent(texts);
        // The server's words are shown as they are, never read as markup.
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    description->setWordWrap(true);
    column->addStretch();
    // Every panel starts hidden, and ShowPanel shows at most one.
    box->hide();
    Panel panel{box, description, info};
    SizePanel(panel, kPanelWidth);
    return panel;
}

// A panel is 521 pixels wide, or as wide as a narrower screen leaves room
// for; its texts wrap in what is left beside the picture.
void PunchOutcomeWindow::SizePanel(const Panel& panel, int width) {
    panel.box->setFixedSize(width, kPanelHeight);
    if (auto* texts = panel.box->findChild<QWidget*>("texts" + panel.box->objectName().mid(2)))
        texts->setGeometry(12 + kPictureSize + 16, 8, width - kPictureSize - 40, kPanelHeight - 16);
}

void PunchOutcomeWindow::HideAllPanels() {
    // Before the first build the panel boxes do not exist yet, so returning here avoids touching
    // them.
    if (!Built()) return;  // no panel drawn yet, none shown
    for (Panel* panel : {&yes_, &no_, &wrn_}) panel->box->hide();
    FitToVisiblePanel();
}

void PunchOutcomeWindow::ShowPanel(const PunchOutcome& outcome) {
    EnsureBuilt();
    HideAllPanels();
    // A None outcome selects no panel: everything stays hidden and the window shrinks to 1×1.
    Panel* panel = outcome.panel == OutcomePanel::Yes   ? &yes_
                   : outcome.panel == OutcomePanel::No  ? &no_
                   : outcome.panel == OutcomePanel::Wrn ? &wrn_
                                                        : nullptr;
    if (panel) {
        panel->description->setText(FromCp1252(outcome.description));
        // Each panel has its own info label, so nullopt keeps whatever that panel last showed.
        if (outcome.info) panel->info->setText(FromCp1252(*outcome.info));
        // The window is exactly panel-sized, so the panel always sits at the origin.
        panel->box->move(0, 0);
        panel->box->show();
    }
    FitToVisiblePanel();
}

void PunchOutcomeWindow::ShowWindow() {
    show();
    raise();
}

void PunchOutcomeWindow::ShowBeside(QWidget* mainWindow, const QRect& keepClear) {
    EnsureBuilt();
    const Box screen = AvailableScreen(mainWindow);
    const QMargins frame = FrameMargins(mainWindow);  // this window is framed as the main window is
    // The usable width is the available screen width minus the frame. For example, a 480-wide
    // screen with 4-pixel side frames gives 472-pixel panels.
    const int room = screen.width - frame.left() - frame.right();
    // When there is no room at all, the panels keep their current sizes.
    if (room > 0) {
        for (const Panel* panel : {&yes_, &no_, &wrn_}) SizePanel(*panel, std::min(kPanelWidth, room));
        FitToVisiblePanel();
    }
    const Box anchor = FrameBox(mainWindow);
    const BesidePlacement place =
        PlaceBeside(anchor, width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom(), screen,
                    {keepClear.x(), keepClear.y(), keepClear.width(), keepClear.height()});
    // The main window is moved only when the placement asks for a different spot for it.
    if (place.anchor != Spot{anchor.x, anchor.y}) MoveFrame(mainWindow, place.anchor);
    MoveFrame(this, place.outcome);
    ShowWindow();
}

void PunchOutcomeWindow::FitToVisiblePanel() {
    for (const Panel* panel : {&yes_, &no_, &wrn_}) {
        if (!panel->box->isHidden()) {
            setFixedSize(panel->box->size());
            return;
        }
    }
    // With no panel visible, the window shrinks to one pixel.
    setFixedSize(1, 1);
}
