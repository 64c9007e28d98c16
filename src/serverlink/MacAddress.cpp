#include "serverlink/MacAddress.h"

#include "common/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The first line of a small sysfs file below `folder`, without its line
// break and trailing blanks. A line is read with plain system calls: a
// punch reads a handful of these.
std::optional<std::string> ReadLine(int folder, const std::string& path) {
    const UniqueFd fd(::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    char buffer[128];
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(n));
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

// A decimal or, with "0x", hexadecimal whole number, as sysfs writes them.
std::optional<long> ReadNumber(int folder, const std::string& path) {
    const std::optional<std::string> text = ReadLine(folder, path);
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

bool IsLoopback(int folder, const std::string& name) {
    const std::optional<long> type = ReadNumber(folder, name + "/type");
    if (type && *type == kArphrdLoopback) return true;
    const std::optional<long> flags = ReadNumber(folder, name + "/flags");
    return flags && (*flags & IFF_LOOPBACK) != 0;
}

}  // namespace

std::string ReadMacAddress(const std::string& sysfsRoot) {
    struct Interface {
        long index;
        std::array<unsigned char, 6> mac;
        bool realAndPermanent;
    };
    std::vector<Interface> usable;
    DIR* folder = ::opendir(sysfsRoot.c_str());
    if (folder) {
        const int root = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // The address first: it rules out most interfaces (the loopback's
            // is zero) before anything else is read.
            const std::optional<std::string> text = ReadLine(root, name + "/address");
            const auto mac = text ? ParseMac(*text) : std::nullopt;
            if (!mac || std::all_of(mac->begin(), mac->end(), [](unsigned char b) { return b == 0; })) continue;
            const std::optional<long> index = ReadNumber(root, name + "/ifindex");
            if (!index || IsLoopback(root, name)) continue;
            // A real adapter has a "device" link; a virtual interface (bridge,
            // ifb, veth, tunnel) has none and often a random address.
            struct stat device {};
            bool realAndPermanent = ::fstatat(root, (name + "/device").c_str(), &device, 0) == 0;
            if (realAndPermanent) {
                const std::optional<long> assignType = ReadNumber(root, name + "/addr_assign_type");
                realAndPermanent = assignType && *assignType == 0;
            }
            usable.push_back({*index, *mac, realAndPermanent});
        }
        ::closedir(folder);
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

KernelLinkChanges::KernelLinkChanges()
    : socket_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE)) {
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (socket_.get() >= 0 && ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        socket_.Reset();
    }
}

bool KernelLinkChanges::Changed() {
    bool changed = std::exchange(first_, false) || socket_.get() < 0;
    // Takes in every report so far: what they say does not matter, only
    // that something changed.
    char buffer[8192];
    while (socket_.get() >= 0) {
        const ssize_t n = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        changed = true;
        if (n == 0) break;
        if (n < 0 && errno != ENOBUFS) socket_.Reset();  // broken: from now on every call reads
    }
    return changed;
}

MacAddressCache::MacAddressCache(std::string sysfsRoot, std::unique_ptr<LinkChanges> changes)
    : root_(std::move(sysfsRoot)), changes_(std::move(changes)) {}

std::string MacAddressCache::Get() {
    const std::lock_guard lock(mutex_);
    // Asked before the reading: a change made while it runs is reported at
    // the next call.
    if (changes_->Changed()) answer_ = ReadMacAddress(root_);
    return answer_;
}

std::string GetMacAddress(const std::string& sysfsRoot) {
    if (sysfsRoot != kSysClassNet) return ReadMacAddress(sysfsRoot);
    static MacAddressCache system(kSysClassNet, std::make_unique<KernelLinkChanges>());
    return system.Get();
}
