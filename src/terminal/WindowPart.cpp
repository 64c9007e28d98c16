#include "terminal/WindowPart.h"

#include "common/FileHelpers.h"
#include "platform/SystemLog.h"

#include <dlfcn.h>
#include <ostream>
#include <thread>

std::string WindowLibraryPath(const std::string& programPath) {
    const std::size_t slash = programPath.rfind('/');
    if (slash == std::string::npos) return {};
    return programPath.substr(0, slash) + "/../lib/quorvel/windows/quorvel-windows.so";
}

namespace {

// The first text a window lays out makes fontconfig read its configuration
// and font caches, about 2.5 ms here. The windows' library links it; opened
// here first, on a thread of its own, it does that while Qt loads. A system
// without it only loses the head start.
void StartFontconfig() {
    void* library = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    void* init = library ? ::dlsym(library, "FcInit") : nullptr;
    if (init) reinterpret_cast<int (*)()>(init)();
}

}  // namespace

int RunWindowLibrary(const std::string& libraryPath, const WindowStart& start, std::ostream& errors) {
    std::jthread fonts(StartFontconfig);
    std::string problem = "the program's path is unknown";
    if (!libraryPath.empty()) {
        // Loaded for the life of the process: never closed. Its functions are
        // bound at their first call, as the dynamic loader binds a program's
        // own libraries at start: binding all its libraries' functions now
        // (RTLD_NOW) made the first paint later.
        void* library = ::dlopen(libraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
        void* entry = library ? ::dlsym(library, kWindowEntryName) : nullptr;
        if (entry) return reinterpret_cast<decltype(&QuorvelStartWithWindows)>(entry)(start);
        const char* error = ::dlerror();
        problem = error ? error : libraryPath + ": no " + kWindowEntryName;
    }
    const std::string text = "the windows cannot be opened: " + problem;
    errors << kAppTitle << ": " << text << '\n';
    LogFailure(*start.log, "start with windows", text);
    return 1;
}
