#pragma once
// Shared by the fuzz targets: a failed check, the scratch folder for targets
// that need files, and small helpers over the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Prints the failed condition and aborts, which libFuzzer reports as a
// crash (saving the input) and the corpus replay as a failed test.
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
#define FUZZ_CHECK(condition) ((condition) ? void(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

// A folder of this process under $TMPDIR (or /tmp), removed at exit.
const std::string& ScratchFolder();

// Replaces the file with exactly these bytes.
void WriteScratchFile(const std::string& path, std::string_view bytes);
// The file's bytes ("" when there is none).
std::string ReadScratchFile(const std::string& path);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
