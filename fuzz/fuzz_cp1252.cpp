// The Windows-1252 code page: every byte survives the trip through Unicode
// and UTF-8; any UTF-8, valid or not, converts, and only the shortest form of
// a character gives that character.
#include <array>
#include <string>

#include "FuzzSupport.h"
#include "common/Windows1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = AsText(data, size);

    FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(bytes)) == bytes);
    for (std::size_t i = 0; i < size; ++i) {
        bool ok = false;
        FUZZ_CHECK(UnicodeToCp1252(Cp1252ToUnicode(data[i]), &ok) == data[i] && ok);
    }

    // Read as UTF-8: an ASCII character other than "?" comes out exactly as
    // often as its byte goes in, so no longer (overlong) form of "<" or "/"
    // can become one.
    const std::string converted = Utf8ToCp1252(bytes);
    FUZZ_CHECK(converted.size() <= bytes.size());
    std::array<std::size_t, 128> in{}, out{};
    for (unsigned char c : bytes)
        if (c < 0x80) ++in[c];
    for (unsigned char c : converted)
        if (c < 0x80) ++out[c];
    in['?'] = out['?'] = 0;
    FUZZ_CHECK(in == out);
    FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(converted)) == converted);
    return 0;
}
