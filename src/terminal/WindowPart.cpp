#include "terminal/WindowPart.h"

#include "common/FileHelpers.h"
#include "platform/SystemLog.h"

#include <dlfcn.h>
#include <ostream>

std::string WindowLibraryPath(const std::string& programPath) {
    const std::size_t slash = programPath.rfind('/');
    if (slash == std::string::npos) return {};
    return programPath.substr(0, slash) + "/../lib/quorvel/quorvel-windows.so";
}

int RunWindowLibrary(const std::string& libraryPath, const WindowStart& start, std::ostream& errors) {
    std::string problem = "the program's path is unknown";
    if (!libraryPath.empty()) {
        // Loaded for the life of the process: never closed.
        void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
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
