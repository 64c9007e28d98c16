#pragma once
// The program's windows live in a library of their own, loaded only by a start
// that opens them. A start that only sends the transactions file (cron's, or
// one while the user's terminal runs) then never maps and relocates Qt and
// the libraries Qt pulls in.
#include <iosfwd>
#include <string>

class SingleInstanceLock;
class SystemLog;

// What the windows' start takes from main(). The lock is released when the
// windows are gone, before the slower work of shutting down.
struct WindowStart {
    int* argc;
    char** argv;
    SystemLog* log;
    SingleInstanceLock* instance;
};

// The windows' start, defined in the library: QApplication, the windows, the
// event loop. Its answer is the exit status.
extern "C" int QuorvelStartWithWindows(const WindowStart& start);
inline constexpr const char* kWindowEntryName = "QuorvelStartWithWindows";

// Where the library lies for the program at `programPath`: <dir>/../lib/quorvel/
// windows/quorvel-windows.so, both in the build tree and below an installation
// prefix. A folder below the program's own private one: a shared object
// directly in a subfolder of /usr/lib makes CPack add ldconfig calls to the
// package's maintainer scripts, which a private library never needs.
// "" when the program path has no folder.
std::string WindowLibraryPath(const std::string& programPath);

// Loads the library at `libraryPath` and runs its windows. When it cannot be
// loaded, says which file and why on `errors` and in the system log, and
// answers 1.
int RunWindowLibrary(const std::string& libraryPath, const WindowStart& start, std::ostream& errors);
