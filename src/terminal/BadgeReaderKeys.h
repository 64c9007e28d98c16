#pragma once
// What a key typed into the terminal's own windows (the main window and the
// punch outcome) does. A badge reader types the code's digits and then
// Enter, wherever the keyboard happens to be: its digits always reach the
// badge field, and its Enter never presses a punch button, so a punch is
// always for the code the field shows.

enum class TerminalKey { Digit, Enter, Other };

enum class KeyRoute {
    AsTyped,       // the control that has the keyboard takes it
    ToBadgeField,  // the badge field takes it, as if it had the keyboard
    Dropped,       // nothing happens
};

// `atBadgeField`: the key is on its way to the badge field itself.
// `fieldShown`: the badge field is on screen (the terminal is operational).
KeyRoute RouteTerminalKey(TerminalKey key, bool atBadgeField, bool fieldShown);
