#pragma once
// A fresh folder under /tmp for a benchmark's files, removed with all it
// holds when the benchmark program ends (also through std::exit).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

inline std::string NewBenchFolder(const std::string& prefix = "quorvel-bench") {
    static std::vector<std::string> made;  // built before the removal below is registered, so it outlives it
    static const bool removedAtExit = std::atexit([] {
        for (const std::string& folder : made) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }) == 0;
    (void)removedAtExit;
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    made.push_back(folder);
    return folder;
}
