#include "terminal/BadgeReaderKeys.h"

#include <gtest/gtest.h>

namespace {

// A reader's digits reach the badge field wherever the keyboard is, its
// Enter never presses a button; every other key is the control's own.
TEST(RouteTerminalKey, DigitsGoToTheFieldAndEnterNowhere) {
    struct Row {
        TerminalKey key;
        bool atField, fieldShown;
        KeyRoute route;
    } rows[] = {
        {TerminalKey::Digit, true, true, KeyRoute::AsTyped},
        {TerminalKey::Digit, false, true, KeyRoute::ToBadgeField},  // a button or the outcome had the keyboard
        {TerminalKey::Digit, false, false, KeyRoute::Dropped},      // not operational: no field to type into
        {TerminalKey::Enter, true, true, KeyRoute::Dropped},
        {TerminalKey::Enter, false, true, KeyRoute::Dropped},  // Enter on a focused ENTRATA punches nothing
        {TerminalKey::Enter, false, false, KeyRoute::Dropped},
        {TerminalKey::Other, false, true, KeyRoute::AsTyped},  // Tab, Space, arrows: as usual
        {TerminalKey::Other, true, true, KeyRoute::AsTyped},   // Backspace in the field
    };
    for (const Row& r : rows)
        EXPECT_EQ(RouteTerminalKey(r.key, r.atField, r.fieldShown), r.route)
            << static_cast<int>(r.key) << " atField=" << r.atField << " fieldShown=" << r.fieldShown;
}

}  // namespace
