/*
 * Builds the punch request for the Master server. ExpandOnlineMessage fills the template's
 * placeholders with percent-encoded values. OnlineMessageUrl puts Master in front and supplies
 * Seriale, Database and the MAC address. SendOnlineMessage hands the finished URL to an
 * HttpClient.
 */
#include "serverlink/OnlineMessage.h"

#include <cstddef>

#include "common/TextHelpers.h"
#include "config/GlobalVar.h"

namespace {

// Replaces every occurrence of `pattern` (an ASCII placeholder, any letter
// case) scanning left to right; inserted text is not scanned again.
std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view pattern, std::string_view value) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The window is compared only when it fits in the rest of the text, so a placeholder cut
        // off by the end of the text is copied as plain bytes.
        if (text.size() - i >= pattern.size() && SameText(text.substr(i, pattern.size()), pattern)) {
            out += value;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::string PercentEncode(std::string_view value) {
    std::string out;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // The test is on the unsigned byte, so no byte above 127 counts as a letter: "a b" gives
        // "a%20b", and the byte 0xE9 gives "%E9".
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += HexByte(byte);
        }
    }
    return out;
}

std::string ExpandOnlineMessage(std::string_view OnlineMessage, std::string_view trsn, std::string_view id,
                                std::string_view mac, std::string_view archivio) {
    const std::pair<std::string_view, std::string_view> steps[] = {
        {"$trsn$", trsn}, {"$id$", id}, {"$mac$", mac}, {"$date$", ""}, {"$time$", ""}, {"$archivio$", archivio},
    };
    std::string text(OnlineMessage);
    // Each pass works on the previous pass's output, but an encoded value holds no "$" (it becomes
    // "%24"), so a value never brings in a placeholder for a later step.
    for (const auto& [placeholder, value] : steps) text = ReplaceAllIgnoreCase(text, placeholder, PercentEncode(value));
    return text;
}

std::string OnlineMessageUrl(const GlobalVar& g, std::string_view trsn, const std::string& sysfsRoot) {
    return g.Master + "/" + ExpandOnlineMessage(g.OnlineMessage, trsn, g.Seriale, GetMacAddress(sysfsRoot), g.Database);
}

std::string SendOnlineMessage(const std::string& trsn, const GlobalVar& g, HttpClient& http,
                              const std::string& sysfsRoot) {
    return http.HttpGetText(OnlineMessageUrl(g, trsn, sysfsRoot));
}
