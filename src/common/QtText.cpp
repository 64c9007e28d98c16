/*
 * Converts Windows-1252 bytes to QString and back, one character at a time.
 */
#include "common/QtText.h"

#include "common/Windows1252.h"

#include <QList>

QString FromCp1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) text.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<std::uint8_t>(ch)))));
    return text;
}

std::string ToCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // toUcs4 joins surrogate pairs first, so one character beyond U+FFFF gives a single '?'.
    for (char32_t code : text.toUcs4()) bytes += static_cast<char>(UnicodeToCp1252(code));
    return bytes;
}
