// Where windows go on a screen: fully on it at any scale, and the punch
// outcome beside the main window without covering the badge field or the
// buttons.
#include "platform/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

// 1024x768 at scale 1, 1.5 and 2, in the screen's own pixels.
const Box kScale1{0, 0, 1024, 768};
const Box kScale15{0, 0, 683, 512};
const Box kScale2{0, 0, 512, 384};

bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

bool Overlaps(const Box& a, const Box& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

TEST(FitOnScreen, KeepsThePlaceWhereItFitsAndMovesInWhereNot) {
    struct Row {
        Spot wanted;
        int width, height;
        Box screen;
        Spot placed;
    } rows[] = {
        {{200, 100}, 421, 196, kScale1, {200, 100}},                // fits: kept
        {{200, 100}, 421, 196, kScale2, {91, 100}},                 // runs off the right edge: moved left
        {{200, 100}, 300, 350, kScale2, {200, 34}},                 // runs off the bottom: moved up
        {{200, 100}, 700, 500, kScale2, {0, 0}},                    // larger than the screen: its title bar stays on it
        {{200, 100}, 421, 196, {1024, 0, 1024, 768}, {1024, 100}},  // a second screen: onto that one
    };
    for (const Row& r : rows) EXPECT_EQ(FitOnScreen(r.wanted, r.width, r.height, r.screen), r.placed) << r.width;
}

TEST(PlaceBeside, OutcomeNeverCoversTheFieldOrTheButtons) {
    // The main window's frame and, inside it, its badge field and buttons;
    // the outcome window's frame, its panel 521 wide (narrower at scale 2).
    struct Row {
        Box main;
        int width, height;
        Box screen;
        Spot outcome;
        Spot mainAfter;
    } rows[] = {
        // Room below: below, aligned with the main window's left edge.
        {{200, 100, 415, 180}, 523, 170, kScale1, {200, 280}, {200, 100}},
        // Scale 1.5: below, moved in from the right edge.
        {{200, 100, 415, 180}, 523, 170, kScale15, {160, 280}, {200, 100}},
        // No room below, room above.
        {{200, 500, 415, 180}, 523, 170, kScale1, {200, 330}, {200, 500}},
        // Room only to the right.
        {{0, 0, 300, 700}, 523, 170, kScale1, {300, 0}, {0, 0}},
        // Room only to the left.
        {{600, 0, 300, 700}, 523, 170, kScale1, {77, 0}, {600, 0}},
        // Scale 2: no side has room; the main window moves up and the
        // outcome goes below it.
        {{91, 100, 415, 173}, 512, 156, kScale2, {0, 228}, {91, 55}},
    };
    for (const Row& r : rows) {
        const Box keepClear{r.main.x + 20, r.main.y + 80, r.main.width - 40, r.main.height - 90};
        const BesidePlacement placed = PlaceBeside(r.main, r.width, r.height, r.screen, keepClear);
        EXPECT_EQ(placed.outcome, r.outcome) << r.main.x << "," << r.main.y;
        EXPECT_EQ(placed.anchor, r.mainAfter) << r.main.x << "," << r.main.y;
        const Box outcome{placed.outcome.x, placed.outcome.y, r.width, r.height};
        const int dx = placed.anchor.x - r.main.x, dy = placed.anchor.y - r.main.y;
        EXPECT_TRUE(Inside(outcome, r.screen));
        EXPECT_TRUE(Inside({placed.anchor.x, placed.anchor.y, r.main.width, r.main.height}, r.screen));
        EXPECT_FALSE(Overlaps(outcome, {keepClear.x + dx, keepClear.y + dy, keepClear.width, keepClear.height}));
    }
}

TEST(PlaceBeside, WithoutRoomForBothItCoversTheLeastOfTheFieldAndButtons) {
    // A screen too small for both, stacked or side by side: the main window
    // stays, the outcome is on the screen, clear of the field and buttons.
    const Box screen{0, 0, 500, 300};
    const Box main{0, 0, 480, 200};
    const Box keepClear{10, 60, 460, 90};  // the field and the buttons
    const BesidePlacement placed = PlaceBeside(main, 480, 140, screen, keepClear);
    EXPECT_EQ(placed.anchor, (Spot{0, 0}));
    const Box outcome{placed.outcome.x, placed.outcome.y, 480, 140};
    EXPECT_TRUE(Inside(outcome, screen));
    EXPECT_EQ(outcome.y, 160);  // against the bottom edge, below the buttons
    EXPECT_FALSE(Overlaps(outcome, keepClear));
}

}  // namespace
