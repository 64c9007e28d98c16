/*
 * Gives the fuzz targets a failed check, one scratch folder for each process, and whole-file reads
 * and writes. The first call of ScratchFolder makes the folder and registers its removal at exit.
 * Later calls return the same path.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

const std::string& ScratchFolder() {
    // Never destroyed, so the removal at exit can still read it.
    static const std::string* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-fuzz-XXXXXX");
        // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer. If it
        // throws, the static stays unset and the next call tries again.
        if (!::mkdtemp(pattern->data())) throw std::runtime_error("cannot create a scratch folder in " + *pattern);
        std::atexit([] {
            std::error_code ignored;
            // Calling ScratchFolder here returns the folder already made. The error_code form
            // keeps a failed removal from throwing during exit.
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return pattern;
    }();
    return *folder;
}

void WriteScratchFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's failure state sticks, so a failed flush also reports a failed write.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadScratchFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
