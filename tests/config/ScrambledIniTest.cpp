/*
 * Checks the scrambling of settings values. ScrambleString turns each byte, under a 16-bit key,
 * into two "$" groups that form a Windows-1252 code unit, and UnscrambleString with the same key
 * reverses it. ScrambledIni applies this to every value it reads or writes once SetKey has been
 * called, and stores plain text before that. The tests cover every byte value under three keys,
 * fixed outputs that existing files depend on, truncated and malformed stored text, and the
 * parsing of integers and booleans.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Hermetic.h"
#include "common/FileHelpers.h"
#include "config/ScrambledIni.h"

namespace {

// The two extreme keys bracket the real one.
const std::uint16_t kKeys[] = {0x0000, kSettingsFileKey, 0xFFFF};

// "$" + two upper-case hex digits per byte, two bytes per character.
bool IsStoredForm(const std::string& stored) {
    // Each plain byte becomes two groups of "$" plus two hex digits, 6 characters in all, so 256
    // bytes make 1536. The star lets the empty string match.
    static const std::regex form("(\\$[0-9A-F]{2}\\$[0-9A-F]{2})*");
    return std::regex_match(stored, form);
}

std::string Path() { return GetTempDirectory() + "setup.ini"; }

// Returned by value, so a keyed ScrambledIni has to be movable or copyable.
ScrambledIni KeyedIni() {
    ScrambledIni ini(Path());
    ini.SetKey(kSettingsFileKey);
    return ini;
}

}  // namespace

TEST(Scrambler, EveryByteValueRoundTripsInTheStoredForm) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (std::uint16_t key : kKeys) {
        const std::string stored = ScrambleString(all, key);
        EXPECT_EQ(stored.size(), 6u * 256u);
        EXPECT_TRUE(IsStoredForm(stored));
        EXPECT_EQ(UnscrambleString(stored, key), all) << "key " << key;
        EXPECT_EQ(ScrambleString(all, key), stored);  // deterministic
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            // Each byte is also scrambled alone, so a byte that only round-trips next to its
            // neighbours is still caught.
            EXPECT_EQ(UnscrambleString(ScrambleString(one, key), key), one) << "byte " << b << " key " << key;
        }
    }
    EXPECT_EQ(ScrambleString("", kSettingsFileKey), "");
    EXPECT_EQ(UnscrambleString("", kSettingsFileKey), "");
}

TEST(Scrambler, StoredTextOfKnownValues) {
    // Computed outside this code base from the algorithm and the three constants;
    // a change here makes every existing setup.ini unreadable.
    EXPECT_EQ(ScrambleString("Quorvel", kSettingsFileKey), "$0B$00$4B$00$0F$00$13$00$22$00$B8$00$19$00");
    EXPECT_EQ(ScrambleString("21", kSettingsFileKey), "$68$00$AA$00");

    // The first scrambled byte is the plain byte XOR the key's high byte; it
    // reaches the file as a Windows-1252 code unit, low byte first.
    const auto first = [](unsigned scrambled) {
        return std::string(1, static_cast<char>(scrambled ^ (kSettingsFileKey >> 8)));
    };
    EXPECT_EQ(ScrambleString(first(0x41), kSettingsFileKey), "$41$00");
    EXPECT_EQ(ScrambleString(first(0x80), kSettingsFileKey), "$AC$20");  // U+20AC
    EXPECT_EQ(ScrambleString(first(0x9F), kSettingsFileKey), "$78$01");  // U+0178
    EXPECT_EQ(ScrambleString(first(0x81), kSettingsFileKey), "$81$00");  // undefined in 1252, kept
    EXPECT_EQ(ScrambleString(first(0xE9), kSettingsFileKey), "$E9$00");
}

TEST(Scrambler, ReadsOnlyWholePairsOfGroups) {
    const std::uint16_t key = kSettingsFileKey;
    const std::string abc = ScrambleString("abc", key);
    struct Case {
        std::string stored;
        std::string plain;
    };
    // abc is 18 characters, 6 per byte. A trailing part of a group is ignored. The first 14
    // characters hold two whole characters (12) plus a fragment, giving "ab". Five characters hold
    // no whole character, giving "".
    const Case cases[] = {
        {abc, "abc"},
        {abc + "$4", "abc"},
        {abc + "$41$0", "abc"},
        {abc + "zzzzz", "abc"},        // the rest is not even read
        {abc.substr(0, 14), "ab"},
        {abc.substr(0, 5), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UnscrambleString(c.stored, key), c.plain) << c.stored;

    // Groups are integers: decimal digits read like the hex form.
    EXPECT_EQ(UnscrambleString("065000", key), UnscrambleString("$41$00", key));
    // A code unit that Windows-1252 cannot hold reads as '?'.
    EXPECT_EQ(UnscrambleString("$00$01", key), UnscrambleString("$3F$00", key));
}

TEST(Scrambler, AGroupThatIsNotAnIntegerThrows) {
    const struct {
        const char* stored;
        const char* message;
    } cases[] = {
        {"$41$G0", "'$G0' is not a valid integer value"},
        {"$41$00x41$00", "'x41' is not a valid integer value"},
        {"$41$00$41$ 0", "'$ 0' is not a valid integer value"},
    };
    // The message quotes the three-character group that failed to parse.
    for (const auto& c : cases) {
        try {
            UnscrambleString(c.stored, kSettingsFileKey);
            ADD_FAILURE() << "no exception for " << c.stored;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ScrambledIni, WithoutKeyIsPlainWithKeyEveryValueIsScrambled) {
    ScrambledIni plain(Path());
    plain.WriteString("A", "Text", "hello");
    EXPECT_EQ(plain.ReadString("A", "Text", ""), "hello");

    ScrambledIni ini = KeyedIni();
    ini.WriteString("A", "Text", "hello");
    ini.WriteString("B", "Other", "hello");
    ini.WriteInteger("A", "Int", -30);
    ini.WriteBool("A", "Bool", true);
    ini.UpdateFile();
    const IniFile raw(Path());
    EXPECT_EQ(raw.ReadString("A", "Text", ""), ScrambleString("hello", kSettingsFileKey));
    // The scrambled text depends only on the value and the key, not on the section or key name.
    EXPECT_EQ(raw.ReadString("B", "Other", ""), raw.ReadString("A", "Text", ""));  // same value, same text
    // Integers and booleans are stored as their decimal text, "-30" and "1", before scrambling.
    EXPECT_EQ(raw.ReadString("A", "Int", ""), ScrambleString("-30", kSettingsFileKey));
    EXPECT_EQ(raw.ReadString("A", "Bool", ""), ScrambleString("1", kSettingsFileKey));
    EXPECT_EQ(ini.ReadString("A", "Text", ""), "hello");
    EXPECT_EQ(ini.ReadInteger("A", "Int", 0), -30);
    EXPECT_TRUE(ini.ReadBool("A", "Bool", false));

    // Another key: other bytes, no error.
    ScrambledIni other(Path());
    // A key with one bit changed still decodes without error, but to different bytes.
    other.SetKey(kSettingsFileKey ^ 0x0100);
    EXPECT_NE(other.ReadString("A", "Text", ""), "hello");
}

TEST(ScrambledIni, EmptyEntryAgainstMissingEntry) {
    ScrambledIni ini = KeyedIni();
    ini.WriteString("S", "Text", "");
    ini.WriteString("S", "Int", "");
    ini.WriteString("S", "Bool", "");
    ini.UpdateFile();
    // An empty value is stored as an empty entry, not as a group.
    EXPECT_EQ(IniFile(Path()).ReadString("S", "Text", "def"), "");  // stored as an empty entry

    EXPECT_EQ(ini.ReadString("S", "Text", "def"), "");
    EXPECT_EQ(ini.ReadString("S", "Missing", "def"), "def");
    // An empty entry is no integer, so ReadInteger and ReadBool fall back to their defaults just
    // as for a missing key.
    EXPECT_EQ(ini.ReadInteger("S", "Int", 21), 21);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 21), 21);
    EXPECT_TRUE(ini.ReadBool("S", "Bool", true));
    EXPECT_FALSE(ini.ReadBool("S", "Bool", false));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST(ScrambledIni, IntegerAndBooleanForms) {
    ScrambledIni ini = KeyedIni();
    const struct {
        const char* text;
        std::int32_t integer;  // with default 99
        bool boolean;          // with default false
    } cases[] = {
        {"21", 21, true},       {"-30", -30, true},    {"0", 0, false},      {"-1", -1, true},
        {"0x1A", 26, true},     {"0X1a", 26, true},    {"0x", 99, false},    {"$1A", 26, true},
        {"$FFFFFFFF", -1, true}, {"2147483648", 99, false}, {"1.5", 99, false}, {"abc", 99, false},
        {" 7", 7, true},        {"7 ", 99, false},
    };
    for (const auto& c : cases) {
        // No UpdateFile is needed, because reads see the object's own pending writes.
        ini.WriteString("S", "K", c.text);
        EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(ini.ReadBool("S", "K", false), c.boolean) << '"' << c.text << '"';
    }
    ini.WriteBool("S", "K", false);
    EXPECT_EQ(ini.ReadString("S", "K", ""), "0");
}

TEST(ScrambledIni, A400CharacterValueReadsBackAsItsFirst341) {
    ScrambledIni ini = KeyedIni();
    std::string value;
    for (int i = 0; i < 400; ++i) value += static_cast<char>('A' + i % 26);
    ini.WriteString("S", "Long", value);
    // Each character takes 6 stored characters and a stored value is cut to 2047. That keeps 341
    // whole characters (341 × 6 = 2046), and the partial 342nd is dropped.
    EXPECT_EQ(ini.ReadString("S", "Long", ""), value.substr(0, 341));
}
