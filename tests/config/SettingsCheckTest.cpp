/*
 * Checks CheckSetting, which takes a section, a key and a value and returns either nothing or the
 * text of a refusal, along with the boolean text conversions TryStrToBool and StrToBool. Each
 * table row goes through the function and the result is compared with the row's expected value.
 * Failures print the row, so the broken case is named.
 */
#include "config/SettingsCheck.h"

#include "Hermetic.h"
#include "StoredSettings.h"

#include "common/FileHelpers.h"
#include "config/ScrambledIni.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Problem = std::optional<std::string>;

// One character past the 341 that Seriale accepts. The row with 341 sevens passes and this one
// gets kTooLong.
const std::string kLong(342, '7');
const std::string kTooLong = "ERRORE: il valore di \"Seriale\" supera i 341 caratteri";
// Every control-character row expects this same text. CR LF, a lone LF, a tab, an embedded NUL and
// DEL (0x7F) all get it, so the refusal does not say which character was found.
const std::string kControl = "ERRORE: il valore di \"Seriale\" contiene un a capo o un carattere di controllo";

}  // namespace

TEST(SettingsCheck, RefusesWhatWouldNotReadBackOrWouldBreakTheFile) {
    const struct {
        const char* section;
        const char* key;
        // A std::string rather than a const char*, so the row built from "a\0b" with length 3
        // keeps its NUL and the byte after it.
        std::string value;
        Problem expected;
    } cases[] = {
        {"Generale", "Seriale", "000123", std::nullopt},
        {"Generale", "Seriale", std::string(341, '7'), std::nullopt},
        {"Generale", "Seriale", kLong, kTooLong},
        {"Generale", "Seriale", "12\r\n20240305,080700,1,000,4711", kControl},
        {"Generale", "Seriale", "12\n", kControl},
        {"Generale", "Seriale", "a\tb", kControl},
        {"Generale", "Seriale", std::string("a\0b", 3), kControl},
        {"Generale", "Seriale", "a\x7F", kControl},
        {"Generale", "Seriale", "Forl\xEC", std::nullopt},  // Windows-1252 letters are fine
        {"Generale", "Seriale", "", std::nullopt},
        {"timbrature", "scartoentrata", "-30", std::nullopt},
        {"Timbrature", "ScartoEntrata", "abc", "'abc' is not a valid integer value"},
        {"Timbrature", "ScartoUscita", "", "'' is not a valid integer value"},
        {"FTP", "Port", "2121", std::nullopt},
        {"FTP", "Port", "21x", "'21x' is not a valid integer value"},
        {"FTP", "Timeout", "99999999999", "'99999999999' is not a valid integer value"},
        {"FTP", "PassiveMode", "-1", std::nullopt},
        {"FTP", "PassiveMode", "0x1", std::nullopt},
        {"Task", "SendTrsn", "true", "'true' is not a valid boolean value"},  // would read back as the default
        {"Generale", "init_test", "si", "'si' is not a valid boolean value"},
        {"Timbrature", "Checkbadge", "", "'' is not a valid boolean value"},
        {"FTP", "Host", "12", std::nullopt},
        {"Altro", "Port", "x", std::nullopt},  // only the program's own keys have kinds
    };
    // Section and key lookups ignore letter case: the lowercase "timbrature"/"scartoentrata" row
    // still gets the integer check, which "-30" passes. "-1" and "0x1" pass the boolean check
    // while "true" and "si" are refused, and an unknown section leaves any value unchecked.
    for (const auto& c : cases)
        EXPECT_EQ(CheckSetting(c.section, c.key, c.value), c.expected) << c.section << "/" << c.key << "=" << c.value;
}

TEST(SettingsCheck, BooleanTextsAsTheSettingsWindowConvertsThem) {
    // "false" and "true" are matched in any letter case. Otherwise only an integer counts: 0 is
    // false and any other integer ("-1", "2") is true. Blanks, the empty text, words and "1.0"
    // give nothing.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"false", false},      {"TRUE", true},        {"True", true},
        {"0", false},          {"-1", true},          {"2", true},
        {"", std::nullopt},    {"yes", std::nullopt}, {" true", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(TryStrToBool(text), expected) << text;
    EXPECT_THROW(
        {
            try {
                // The inner try checks the message and then rethrows. Without the rethrow,
                // EXPECT_THROW would see no exception and fail.
                StrToBool("yes");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
                throw;
            }
        },
        std::runtime_error);
}
