/*
 * Turns a key kind and the focus into a route, so reader digits and Enter never trigger a punch.
 */
#include "terminal/BadgeReaderKeys.h"

KeyRoute RouteTerminalKey(TerminalKey key, bool atBadgeField, bool fieldShown) {
    switch (key) {
        case TerminalKey::Enter: return KeyRoute::Dropped;
        case TerminalKey::Digit:
            if (atBadgeField) return KeyRoute::AsTyped;
            return fieldShown ? KeyRoute::ToBadgeField : KeyRoute::Dropped;
        // Other keys go to whichever control has the keyboard.
        case TerminalKey::Other: break;
    }
    return KeyRoute::AsTyped;
}
