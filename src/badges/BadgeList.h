#pragma once
// What the badge list window does to the list, without the window: the
// insert, modify and delete of one badge, clearing the list, and the texts it
// shows for each. Texts are Windows-1252 bytes; the grid is the window's.
#include "badges/BadgeFile.h"
#include "common/TextHelpers.h"  // UpperAscii: the fields are stored upper-cased

#include <string>

// The three fields of the window's panel, as typed.
struct BadgeFields {
    std::string code;
    std::string surname;
    std::string firstName;
};


enum class BadgeEdit {
    Done,           // the grid was changed and saved
    FileNotUsable,  // kBadgeFileError; nothing changed
    AlreadyListed,  // BadgeAlreadyListedText; nothing changed
};

// Appends a row with the upper-cased fields and saves the grid, unless the
// file is not usable or lists the code as typed already. A failed save
// throws "Unable to write to <path>" with the file as it was.
BadgeEdit InsertBadge(BadgeGrid& grid, const std::string& pathBadge, const BadgeFields& fields);

// Puts the upper-cased fields into `row` and saves the grid. The listing is
// looked up only when the code changes, so the names of a listed badge can
// always be changed. Errors as InsertBadge.
BadgeEdit ModifyBadge(BadgeGrid& grid, const std::string& pathBadge, int row, const BadgeFields& fields);

// Removes `row` and saves the grid; no duplicate check, no question.
BadgeEdit DeleteBadge(BadgeGrid& grid, const std::string& pathBadge, int row);

enum class BadgeClear {
    Cleared,       // "Lista Cancellata"
    NotDeleted,    // "ERRORE: impossibile cancellare il file"
    NotRecreated,  // "Impossibile ri-creare il file"
};

// Deletes the badge file and makes it again, empty. A missing file, or one
// that is read-only or not a regular file, is not deleted.
BadgeClear ClearBadgeFile(const std::string& pathBadge);
std::string BadgeClearText(BadgeClear result);

// "BADGE123 GIA ESISTENTE": no blank after BADGE.
std::string BadgeAlreadyListedText(const std::string& code);
// "BADGE 123" + outcome, the outcome being " INSERITO", " MODIFICATO" or " CANCELLATO".
std::string BadgeDoneText(const std::string& code, const char* outcome);

inline constexpr const char* kBadgeImported = "File importato con successo";
inline constexpr const char* kBadgeImportFailed = "Errore nella importazione del file";
