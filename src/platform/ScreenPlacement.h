#pragma once
// Where a window goes on its screen, in the screen's own (logical) pixels:
// every window is fully on the screen it opens on, whatever the display
// scale, and the punch outcome opens beside the main window without covering
// its badge field or buttons. Qt-free; the windows apply it (ScreenFit.h).

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Box&) const = default;
};

struct Spot {
    int x = 0;
    int y = 0;
    bool operator==(const Spot&) const = default;
};

// Where a window whose frame (title bar and borders included) has the size
// `frame` goes when it asks for `wanted`: there when it fits on `screen` (the
// screen's free area), else moved in just enough; a frame larger than the
// screen keeps its top-left corner on it, so its title bar stays reachable.
Spot FitOnScreen(Spot wanted, int frameWidth, int frameHeight, const Box& screen);

// Where the outcome window's frame goes beside the main window's frame
// `anchor`, and where the main window then stands. Below the main window
// where the screen has room, else above it, else to its right, else to its
// left, each fully on the screen and aligned with the main window's left (or
// top) edge as far as the screen allows. When no side has room (a small
// screen at a large scale), the main window moves up until the outcome fits
// below it; when even that cannot be, the main window stays and the outcome
// goes where it covers the least of `keepClear` (the badge field and the
// buttons), fully on the screen.
struct BesidePlacement {
    Spot outcome;
    Spot anchor;
};
BesidePlacement PlaceBeside(const Box& anchor, int frameWidth, int frameHeight, const Box& screen,
                            const Box& keepClear);
