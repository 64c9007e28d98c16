#include "serverlink/MacAddress.h"

#include <net/if.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "common/TextHelpers.h"

namespace {

// The first line of a small sysfs file, without its line break.
std::optional<std::string> ReadLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A decimal or, with "0x", hexadecimal whole number, as sysfs writes them.
std::optional<long> ReadNumber(const std::filesystem::path& path) {
    const std::optional<std::string> text = ReadLine(path);
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    int base = 10;
    if (digits.starts_with("0x")) {
        digits.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "aa:bb:cc:dd:ee:ff" as six bytes; none for any other form.
std::optional<std::array<unsigned char, 6>> ParseMac(std::string_view text) {
    if (text.size() != 17) return std::nullopt;
    std::array<unsigned char, 6> bytes{};
    for (std::size_t i = 0; i < 6; ++i) {
        const int hi = HexDigit(text[i * 3]);
        const int lo = HexDigit(text[i * 3 + 1]);
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != ':')) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return bytes;
}

constexpr long kArphrdLoopback = 772;

bool IsLoopback(const std::filesystem::path& dir) {
    const std::optional<long> type = ReadNumber(dir / "type");
    const std::optional<long> flags = ReadNumber(dir / "flags");
    return (type && *type == kArphrdLoopback) || (flags && (*flags & IFF_LOOPBACK) != 0);
}

}  // namespace

std::string GetMacAddress(const std::string& sysfsRoot) {
    namespace fs = std::filesystem;
    struct Interface {
        long index;
        std::array<unsigned char, 6> mac;
        bool realAndPermanent;
    };
    std::vector<Interface> usable;
    std::error_code ec;
    for (fs::directory_iterator it(sysfsRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        const std::optional<long> index = ReadNumber(dir / "ifindex");
        if (!index || IsLoopback(dir)) continue;
        const std::optional<std::string> text = ReadLine(dir / "address");
        const auto mac = text ? ParseMac(*text) : std::nullopt;
        if (!mac || std::all_of(mac->begin(), mac->end(), [](unsigned char b) { return b == 0; })) continue;
        // A real adapter has a "device" link; a virtual interface (bridge,
        // ifb, veth, tunnel) has none and often a random address.
        std::error_code ignored;
        const std::optional<long> assignType = ReadNumber(dir / "addr_assign_type");
        const bool realAndPermanent = fs::exists(dir / "device", ignored) && assignType && *assignType == 0;
        usable.push_back({*index, *mac, realAndPermanent});
    }
    // Real adapters with a permanent address first, each group by ifindex.
    const auto best = std::min_element(usable.begin(), usable.end(), [](const Interface& a, const Interface& b) {
        return std::pair(!a.realAndPermanent, a.index) < std::pair(!b.realAndPermanent, b.index);
    });
    if (best == usable.end()) return "mac not found";
    std::string out;
    for (unsigned char b : best->mac) {
        if (!out.empty()) out += '-';
        out += HexByte(b);
    }
    return out;
}
