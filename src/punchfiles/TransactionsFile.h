#pragma once
// The transactions file: one punch line per line, CR LF, appended durably.
//
// A sending never uploads the transactions file itself: under TrsnLock it
// moves the file's lines to the end of the sending file beside it (its path +
// ".sending"), releases the lock, and backs up and uploads that file; it
// deletes the sending file once the server confirmed the upload. A failed
// sending leaves it, and the next sending sends it with what came after. So
// the lines not yet delivered are the sending file's, then the transactions
// file's, in that order.
#include "common/UniqueFd.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Exclusive lock (flock) on a file that is never deleted, held for the life
// of the object. The lock file is made 0600 and never through a link. When
// it cannot be made (no right to create files in the folder), no lock is
// held: nothing can be renamed or deleted there either. A lock file that is
// a link, not a regular file or another user's, and a lock that another
// process holds for longer than kLockWaitMs, throw std::runtime_error
// "Cannot lock <path>: <why>": a lock in a shared folder that someone else
// holds never makes the terminal wait without end.
class FileLock {
public:
    static constexpr int kLockWaitMs = 5000;

    explicit FileLock(const std::string& lockPath);
    bool held() const { return fd_.get() >= 0; }

private:
    UniqueFd fd_;  // closing releases the lock
};

// The lock of the transactions file (its path + ".lock"), held only for short
// local steps: an append, the move into the sending file, a reading for a
// person. Never across network I/O: a punch never waits for an upload. It is
// a separate file, so a process waiting for it never appends into a file that
// a sending moved away meanwhile.
class TrsnLock : public FileLock {
public:
    explicit TrsnLock(const std::string& pathTrsn) : FileLock(pathTrsn + ".lock") {}
};

// One sending at a time per transactions file, across processes (its path +
// ".sending.lock"): held for a whole sending, network I/O included. Punches
// never take it.
class SendingLock : public FileLock {
public:
    explicit SendingLock(const std::string& pathTrsn) : FileLock(pathTrsn + ".sending.lock") {}
};

// The sending file of a transactions file: its path + ".sending".
std::string SendingFilePath(const std::string& pathTrsn);

// Every file of the program beside the transactions file: the file itself,
// the sending file and the two lock files.
std::vector<std::string> TrsnFamily(const std::string& pathTrsn);

// Appends the line and CR LF to the file at pathTrsn (created 0600 when
// missing). True only once the line is on stable storage. On a failed write
// or fsync (a full disk) the file is cut back to its length before the call.
// A file or lock that is a link or another user's is refused, and so is a
// lock held elsewhere for longer than FileLock::kLockWaitMs. On false,
// `problem` (when given) says why: the lock's error, which names the lock
// file, or what is wrong with the transactions file.
bool AppendTrsn(const std::string& pathTrsn, std::string_view line, std::string* problem = nullptr);

// Keeps the sending file of `pathTrsn` in dirTrsn + "/backup" as `name`,
// creating only that last folder level (0700; the backup 0600). Never
// overwrites a backup. The backup is a second name for the sending file (a
// hard link): no copy, and the file is not written to the disk twice. That
// holds because the sending file is never written in place while a backup
// shares it (a move into it makes a new file) and is removed only once
// sent. Where the backup folder cannot hold a link to it (another file
// system, or one without links), a copy.
bool BackupTrsnFile(const std::string& dirTrsn, const std::string& pathTrsn, const std::string& name);

// True when BackupTrsnFile could make a backup called `name`: the backup folder
// exists or could be made (it then stays) and holds nothing of that name.
bool CanBackUpAs(const std::string& dirTrsn, const std::string& name);

// Called with the name of each step of a move or a sending as it is passed
// (tests stop the process there); may be empty.
using StepHook = std::function<void(std::string_view step)>;

// Caller holds TrsnLock. Finishes a move into the sending file that a killed
// process left half done (see MoveTrsnToSending). False when it cannot be
// finished now; the files then stay as they are, for a later try.
bool SettleSendingFile(const std::string& pathTrsn);

// Caller holds TrsnLock. Moves the lines of the transactions file to the end
// of the sending file, durably: a rename when there is no sending file;
// otherwise the file is renamed to "<sending file>.add-<its length>", copied
// to the end of the sending file and removed. A kill at any point leaves
// either the old files or that ".add-" file, which SettleSendingFile (and
// every later move) turns into the finished move, never a line lost or
// doubled. Answers whether a sending file with lines to send exists now;
// throws std::runtime_error when the move could not be made, or when the
// transactions file or the sending file is a link or another user's (their
// lines would go out as this terminal's).
bool MoveTrsnToSending(const std::string& pathTrsn, const StepHook& step = {});

// True when there are lines not yet delivered: a sending file or a
// transactions file exists.
bool HasUndeliveredTrsn(const std::string& pathTrsn);

// Caller holds TrsnLock. Settles the sending file, then opens each file of
// undelivered lines in order (sending file, transactions file) for reading;
// one that does not exist is left out. Throws std::runtime_error "Cannot read
// <path>: ..." when one exists but cannot be opened (a link and another
// user's file included), or the settling fails.
std::vector<UniqueFd> OpenUndeliveredTrsn(const std::string& pathTrsn);

// The copy that Timbrature > Apri shows: removes copyPath, then writes there
// (0600, without replacing anything) the lines not yet delivered, in order.
// True when copied; on false, whatever is at copyPath is not the copy.
bool CopyTrsnForViewing(const std::string& pathTrsn, const std::string& copyPath);
