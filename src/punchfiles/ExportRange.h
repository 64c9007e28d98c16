#pragma once
// The export by date range without windows: the checks of the two date
// fields and the streaming copy of the lines whose date lies in the range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct GlobalVar;

// The text of an empty date field: two blanks, "/", two blanks, "/", four blanks.
inline constexpr std::string_view kEmptyDateField = "  /  /    ";

// True when the field's four year digits are all typed; leaving a changed
// field without them is a date-entry error.
bool IsYearComplete(std::string_view fieldText);

// What leaving a date field does: nothing for the empty field, otherwise
// Esporta and the field's colour follow whether it holds a real date
// (IsValidDate of characters 1-2, "/", 4-5, "/", 7-10). A blank in the day
// or the month is not a date.
enum class DateFieldCheck { Unchanged, Valid, Invalid };
DateFieldCheck CheckDateField(std::string_view fieldText);

// The bound a field gives: DateToYmd of its text with every "/" removed, as
// a whole number (1 March 2024 is 20240301). Throws std::runtime_error
// "'<text>' is not a valid integer value" when it is not one (a blank in
// the day or the month).
std::int32_t DateFieldNumber(std::string_view fieldText);

// Recreates exportPath (removed, then created anew so a link put there is
// never followed) and writes into it, each followed by CR LF and in order,
// the lines not yet delivered (the sending file's, then the transactions
// file's) whose first eight characters are digits making a number from
// `first` to `last`, both included. Lines that do not begin with eight digits
// are skipped. Lines end at LF, their text at the first CR, and a byte 0x1A
// ends a file, as for every text file the terminal reads. The files are
// streamed, never held in memory, under TrsnLock so no sending moves them
// and no append is read half-way. Answers the number of lines written;
// throws std::runtime_error when a file cannot be read or written.
std::size_t ExportTrsnRange(const std::string& pathTrsn, const std::string& exportPath, std::int32_t first,
                            std::int32_t last);

// The files of the program that an export must never write onto: the
// transactions file with its sending and lock files, setup.ini, badge.txt
// and the status file with its lock.
std::vector<std::string> ProgramFiles(const GlobalVar& g);

// True when writing at `target` would write onto one of `files`, whatever
// path names it: the same file (a link to it, another name of it), or, for
// a file not there now, the same name in the same folder (folders compared
// by device and inode, so ".." and linked folders count).
bool IsOneOf(const std::string& target, const std::vector<std::string>& files);
