#include "platform/ScreenPlacement.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// The start of a span of `length` on [low, high): `wanted` where it fits,
// else moved in; never before `low`.
int FitSpan(int wanted, int length, int low, int high) { return std::max(low, std::min(wanted, high - length)); }

int Overlap(const Box& a, const Box& b) {
    const int w = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
    const int h = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Spot FitOnScreen(Spot wanted, int frameWidth, int frameHeight, const Box& screen) {
    return {FitSpan(wanted.x, frameWidth, screen.x, screen.Right()),
            FitSpan(wanted.y, frameHeight, screen.y, screen.Bottom())};
}

BesidePlacement PlaceBeside(const Box& anchor, int frameWidth, int frameHeight, const Box& screen,
                            const Box& keepClear) {
    const Spot stays{anchor.x, anchor.y};
    const int alignedX = FitSpan(anchor.x, frameWidth, screen.x, screen.Right());
    const int alignedY = FitSpan(anchor.y, frameHeight, screen.y, screen.Bottom());
    const bool fitsAcross = frameWidth <= screen.width;
    const bool fitsDown = frameHeight <= screen.height;
    if (fitsAcross && anchor.Bottom() + frameHeight <= screen.Bottom()) return {{alignedX, anchor.Bottom()}, stays};
    if (fitsAcross && anchor.y - frameHeight >= screen.y) return {{alignedX, anchor.y - frameHeight}, stays};
    if (fitsDown && anchor.Right() + frameWidth <= screen.Right()) return {{anchor.Right(), alignedY}, stays};
    if (fitsDown && anchor.x - frameWidth >= screen.x) return {{anchor.x - frameWidth, alignedY}, stays};

    // The two stacked, the main window moved up as little as that takes.
    if (fitsAcross && anchor.height + frameHeight <= screen.height) {
        const int raisedY = screen.Bottom() - frameHeight - anchor.height;
        return {{alignedX, raisedY + anchor.height}, {anchor.x, std::min(anchor.y, raisedY)}};
    }

    // No room for both: the spot on the screen, against one of its edges,
    // that covers the least of the field and the buttons.
    const int left = screen.x;
    const int right = std::max(screen.x, screen.Right() - frameWidth);
    const int top = screen.y;
    const int bottom = std::max(screen.y, screen.Bottom() - frameHeight);
    const std::array<Spot, 6> candidates = {
        Spot{alignedX, bottom}, Spot{alignedX, top}, Spot{right, alignedY},
        Spot{left, alignedY},   Spot{right, bottom}, Spot{left, bottom},
    };
    Spot best = candidates[0];
    int least = INT_MAX;
    for (const Spot& spot : candidates) {
        const int covered = Overlap({spot.x, spot.y, frameWidth, frameHeight}, keepClear);
        if (covered < least) {
            least = covered;
            best = spot;
        }
    }
    return {best, stays};
}
