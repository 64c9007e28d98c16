#pragma once
// How a punch ended, as the outcome window shows it.
#include <optional>
#include <string>

enum class OutcomePanel { None, Yes, No, Wrn };

struct PunchOutcome {
    OutcomePanel panel = OutcomePanel::None;
    std::string description;          // Windows-1252
    std::optional<std::string> info;  // nullopt: the info line keeps its text
    friend bool operator==(const PunchOutcome&, const PunchOutcome&) = default;
};
