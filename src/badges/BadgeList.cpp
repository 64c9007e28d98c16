/*
 * Carries out the badge list window's edits on the grid and the badge file. Insert, modify and
 * delete each check that the file is writable, change the grid the window passes in, then rewrite
 * the whole file from that grid with SaveStrGrid. Insert, and a modify that changes the code,
 * first look the code up in the file itself. Clearing deletes the file and makes it again, and
 * each outcome maps to the message the window shows.
 */
#include "badges/BadgeList.h"

#include "common/FileHelpers.h"

#include <unistd.h>

namespace {

BadgeGrid::Row UpperRow(const BadgeFields& fields) {
    return {UpperAscii(fields.code), UpperAscii(fields.surname), UpperAscii(fields.firstName)};
}

// The file may have become unusable since the first check: that is refused
// the same way.
BadgeEdit LookUp(const std::string& pathBadge, const std::string& code) {
    switch (FindBadge(pathBadge, code)) {
        case BadgeMatch::Found: return BadgeEdit::AlreadyListed;
        case BadgeMatch::NotFound: return BadgeEdit::Done;
        case BadgeMatch::FileNotUsable: break;
    }
    return BadgeEdit::FileNotUsable;
}

BadgeEdit Save(const BadgeGrid& grid, const std::string& pathBadge) {
    return SaveStrGrid(grid, pathBadge) ? BadgeEdit::Done : BadgeEdit::FileNotUsable;
}

}  // namespace

BadgeEdit InsertBadge(BadgeGrid& grid, const std::string& pathBadge, const BadgeFields& fields) {
    if (!IsFileWritable(pathBadge)) return BadgeEdit::FileNotUsable;
    // The lookup reads the saved file, not the grid, and the row is appended only once it passes,
    // so a refusal leaves the grid untouched.
    if (const BadgeEdit listed = LookUp(pathBadge, fields.code); listed != BadgeEdit::Done) return listed;
    grid.Rows.push_back(UpperRow(fields));
    return Save(grid, pathBadge);
}

BadgeEdit ModifyBadge(BadgeGrid& grid, const std::string& pathBadge, int row, const BadgeFields& fields) {
    if (!IsFileWritable(pathBadge)) return BadgeEdit::FileNotUsable;
    BadgeGrid::Row& target = grid.Rows.at(static_cast<std::size_t>(row));
    // Stored codes are upper-cased, so typing "123" for a row whose code is "123" skips the
    // lookup, which would otherwise find this same badge and refuse it.
    if (UpperAscii(fields.code) != target[0]) {
        if (const BadgeEdit listed = LookUp(pathBadge, fields.code); listed != BadgeEdit::Done) return listed;
    }
    target = UpperRow(fields);
    return Save(grid, pathBadge);
}

BadgeEdit DeleteBadge(BadgeGrid& grid, const std::string& pathBadge, int row) {
    if (!IsFileWritable(pathBadge)) return BadgeEdit::FileNotUsable;
    // DeleteGridRow shifts the later rows up and never leaves fewer than one row.
    DeleteGridRow(grid, row);
    return Save(grid, pathBadge);
}

BadgeClear ClearBadgeFile(const std::string& pathBadge) {
    // IsFileWritable only creates a missing file, checked first.
    if (!IsFilePresent(pathBadge) || !IsFileWritable(pathBadge) || ::unlink(pathBadge.c_str()) != 0) {
        return BadgeClear::NotDeleted;
    }
    // The unlink removed the file, so this second call is what makes it again, empty.
    return IsFileWritable(pathBadge) ? BadgeClear::Cleared : BadgeClear::NotRecreated;
}

std::string BadgeClearText(BadgeClear result) {
    switch (result) {
        case BadgeClear::Cleared: return "Lista Cancellata";
        case BadgeClear::NotDeleted: return "ERRORE: impossibile cancellare il file";
        case BadgeClear::NotRecreated: break;
    }
    return "Impossibile ri-creare il file";
}

std::string BadgeAlreadyListedText(const std::string& code) { return "BADGE" + code + " GIA ESISTENTE"; }

std::string BadgeDoneText(const std::string& code, const char* outcome) { return "BADGE " + code + outcome; }
