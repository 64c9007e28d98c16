#include "config/TlsSettings.h"

#include "common/AtomicFile.h"
#include "common/TextHelpers.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

// The bytes of base64 text, blanks and line breaks skipped; false when it
// holds anything else or ends in the middle of a group.
bool DecodeBase64(std::string_view text, std::string& bytes) {
    std::uint32_t group = 0;
    int count = 0;
    int padding = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        else if (c == '=') value = -1;
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        else return false;
        if (value < 0) {
            ++padding;
            value = 0;
        } else if (padding > 0) {
            return false;  // text after the padding
        }
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            if (padding > 2) return false;
            bytes += static_cast<char>(group >> 16);
            if (padding < 2) bytes += static_cast<char>(group >> 8 & 0xFF);
            if (padding < 1) bytes += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    return count == 0;
}

// Reads the DER header of one element at `pos`: its tag and the length of
// its contents; false when the length runs past `end`.
bool ReadDerHeader(const std::string& der, std::size_t& pos, std::size_t end, unsigned char& tag, std::size_t& length) {
    if (pos + 2 > end) return false;
    tag = static_cast<unsigned char>(der[pos++]);
    const auto first = static_cast<unsigned char>(der[pos++]);
    if (first < 0x80) {
        length = first;
    } else {
        const int octets = first & 0x7F;
        if (octets == 0 || octets > 4 || pos + octets > end) return false;
        length = 0;
        for (int i = 0; i < octets; ++i) length = length << 8 | static_cast<unsigned char>(der[pos++]);
    }
    return length <= end - pos;
}

// A certificate's outline: a SEQUENCE that fills the bytes, holding the
// signed part (SEQUENCE), the signature's algorithm (SEQUENCE) and the
// signature (BIT STRING), which fill it. A body cut short, changed or not
// base64 at all fails it, as it fails the TLS library that would load it.
bool IsCertificateDer(const std::string& der) {
    std::size_t pos = 0;
    unsigned char tag = 0;
    std::size_t length = 0;
    if (!ReadDerHeader(der, pos, der.size(), tag, length) || tag != 0x30 || pos + length != der.size()) return false;
    for (const unsigned char expected : {0x30, 0x30, 0x03}) {
        if (!ReadDerHeader(der, pos, der.size(), tag, length) || tag != expected) return false;
        pos += length;
    }
    return pos == der.size();
}

// "holds no PEM certificate", "holds a broken PEM certificate", or empty when
// every certificate block of the text is whole (and there is at least one).
std::string CertificateProblem(const std::string& pem) {
    std::size_t begin = pem.find(kBegin);
    if (begin == std::string::npos) return "holds no PEM certificate";
    for (; begin != std::string::npos; begin = pem.find(kBegin, begin)) {
        const std::size_t body = begin + kBegin.size();
        const std::size_t end = pem.find(kEnd, body);
        std::string der;
        if (end == std::string::npos || !DecodeBase64(std::string_view(pem).substr(body, end - body), der) ||
            !IsCertificateDer(der))
            return "holds a broken PEM certificate";
        begin = end + kEnd.size();
    }
    return {};
}

}  // namespace

TlsReading ReadTlsSettings(const std::string& ftpTls, const std::string& caFile, const std::string& iniPath) {
    TlsReading reading;
    if (ftpTls.empty() || SameText(ftpTls, "off")) {
        reading.settings.ftp = FtpTls::Off;
    } else {
        reading.settings.ftp = FtpTls::Required;
        if (!SameText(ftpTls, "required"))
            reading.refused.push_back(iniPath + ": FtpTls \"" + ftpTls +
                                      "\" is not understood (off or required); FTP is sent over TLS (required)");
    }

    if (caFile.empty()) return reading;
    std::string path = caFile;
    if (path[0] != '/') {
        const std::size_t slash = iniPath.rfind('/');
        if (slash != std::string::npos) path = iniPath.substr(0, slash + 1) + path;
    }
    std::string pem;
    const ReadResult read = ReadRegularFile(path, pem);
    std::string problem;
    if (read == ReadResult::Missing)
        problem = "does not exist";
    else if (read == ReadResult::Unreadable)
        problem = "cannot be read";
    else problem = CertificateProblem(pem);
    if (problem.empty()) {
        reading.settings.caFile = path;
    } else {
        reading.refused.push_back(iniPath + ": CaFile \"" + path + "\" " + problem +
                                  "; only the system's certificate authorities are trusted");
    }
    return reading;
}
