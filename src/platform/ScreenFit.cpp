#include "platform/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The borders of the last window the window system framed; a guess before
// the first one (a title bar and thin borders).
QMargins& KnownMargins() {
    static QMargins margins(4, 30, 4, 4);
    return margins;
}

Box ToBox(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

bool IsPlacedWindow(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// Shrinks the window's scrolling content by what its frame has too much.
void ShrinkToScreen(QWidget* window, const Box& screen, const Box& frame) {
    const int tooWide = std::max(0, frame.width - screen.width);
    const int tooTall = std::max(0, frame.height - screen.height);
    if (tooWide == 0 && tooTall == 0) return;
    auto* area = window->findChild<FittedScroll*>();
    if (!area) return;
    const QSize now = area->sizeHint().boundedTo(area->maximumSize());
    area->setMaximumSize(std::max(now.width() - tooWide, 80), std::max(now.height() - tooTall, 80));
    area->updateGeometry();
    if (window->layout()) window->layout()->activate();
}

void FitOnItsScreen(QWidget* window) {
    const Box screen = AvailableScreen(window);
    if (screen.width <= 0 || screen.height <= 0) return;
    ShrinkToScreen(window, screen, FrameBox(window));
    const Box frame = FrameBox(window);
    const Spot fitted = FitOnScreen({frame.x, frame.y}, frame.width, frame.height, screen);
    if (fitted != Spot{frame.x, frame.y}) MoveFrame(window, fitted);
}

class WindowsOnScreen final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize) return false;
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!IsPlacedWindow(widget) || (type == QEvent::Resize && !widget->isVisible())) return false;
        FitOnItsScreen(widget);
        return false;
    }
};

}  // namespace

Box AvailableScreen(const QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? ToBox(screen->availableGeometry()) : Box{};
}

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    if (!margins.isNull()) {
        KnownMargins() = margins;
        return margins;
    }
    // A window on screen without borders: there is no window manager (or
    // it draws none). One not on screen yet: as the others were framed.
    const QWindow* handle = window->windowHandle();
    if (handle && handle->isExposed()) KnownMargins() = margins;
    return KnownMargins();
}

Box FrameBox(const QWidget* window) {
    const QMargins m = FrameMargins(window);
    const QPoint at = window->pos();  // a window's position is its frame's
    return {at.x(), at.y(), window->width() + m.left() + m.right(), window->height() + m.top() + m.bottom()};
}

void MoveFrame(QWidget* window, Spot frameTopLeft) { window->move(frameTopLeft.x, frameTopLeft.y); }

void PlaceWindow(QWidget* window) {
    const Spot wanted{kWindowPlace.x(), kWindowPlace.y()};
    const Box screen = AvailableScreen(window);
    // A hidden window has no final size yet: it is fitted as it shows.
    if (!window->isVisible() || screen.width <= 0) return MoveFrame(window, wanted);
    const Box frame = FrameBox(window);
    MoveFrame(window, FitOnScreen(wanted, frame.width, frame.height, screen));
}

FittedScroll::FittedScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(content->objectName() + QStringLiteral("Scroll"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // Tab goes through to the content
    setWidgetResizable(true);
    setWidget(content);
}

QSize FittedScroll::sizeHint() const {
    // QScrollArea caps its hint at a few dozen lines; this one asks for all
    // of its content, plus a scroll bar where the limit it was given cuts it.
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    // As a layout would size the content: its hint within its own limits
    // (the badge grid has a fixed size, its hint is a scroll view's default).
    const QSize wanted = content->sizeHint()
                             .expandedTo(content->minimumSizeHint())
                             .expandedTo(content->minimumSize())
                             .boundedTo(content->maximumSize());
    QSize hint = wanted + QSize(frame, frame);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (hint.height() > maximumHeight()) hint.rwidth() += bar;
    if (hint.width() > maximumWidth()) hint.rheight() += bar;
    return hint;
}

void KeepWindowsOnScreen(QApplication& app) { app.installEventFilter(new WindowsOnScreen(&app)); }
