#pragma once
// Every window fully on the screen it opens on, at any display scale: the
// windows' fixed place (left 200, top 100) where it fits, moved in where it
// does not, and a window too big for its screen scrolls its content
// (FittedScroll) instead of running off the edge.
#include "platform/ScreenPlacement.h"

#include <QMargins>
#include <QScrollArea>

class QApplication;
class QWidget;

// Windows place themselves at left 200, top 100 of the screen.
inline constexpr QPoint kWindowPlace{200, 100};

// Moves `window` to its place, or in from there as far as its screen needs
// (a hidden window: as it shows, when its size is known).
void PlaceWindow(QWidget* window);

// The free area of the screen the window is on (or opens on).
Box AvailableScreen(const QWidget* window);

// The window's frame (title bar and borders included): as the window system
// told it, or, before the window was first shown, with the borders that the
// windows shown so far had.
QMargins FrameMargins(const QWidget* window);
Box FrameBox(const QWidget* window);

// Moves a top-level window's frame by its top-left corner.
void MoveFrame(QWidget* window, Spot frameTopLeft);

// A window's content that scrolls when the window would not fit its screen:
// as big as the content asks for, down to what the screen leaves.
class FittedScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit FittedScroll(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// Installed once: every window of the program (dialogs and boxes included)
// is moved onto its screen as it shows or grows, and one taller or wider
// than the screen shrinks its FittedScroll to fit.
void KeepWindowsOnScreen(QApplication& app);
