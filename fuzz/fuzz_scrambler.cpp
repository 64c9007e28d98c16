// The settings scrambler: any bytes under any key come back unchanged, and
// any stored text either unscrambles or is refused with an error.
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "config/ScrambledIni.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto key = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::string_view text = AsText(data + 2, size - 2);

    const std::string stored = ScrambleString(text, key);
    FUZZ_CHECK(stored.size() == text.size() * 6);
    FUZZ_CHECK(UnscrambleString(stored, key) == text);

    try {
        FUZZ_CHECK(UnscrambleString(text, key).size() == text.size() / 6);
    } catch (const std::runtime_error&) {
        // a group that is not an integer
    }
    return 0;
}
