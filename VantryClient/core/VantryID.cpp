/*
 * Makes, parses and prints 16-byte identifiers. Both text readers end in parseCanonical, which
 * hands its bytes to identifierWithBytes; malformed input gives nothing, not a null identifier.
 * description() writes the same 36-character form in upper case, so its text parses back to an
 * equal identifier.
 */
#include "core/VantryID.h"

#include <QRandomGenerator>

#include <cstring>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<VantryID> parseCanonical(const char *text, std::size_t length)
{
    if (!text || length != 36)
        return std::nullopt;
    uint8_t bytes[16];
    int out = 0;
    // Hyphens stand at 8, 13, 18 and 23, and the groups between them have even lengths, so a pair
    // of digits never straddles one: i + 1 stays within 35 and exactly 16 bytes are filled.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        // A hyphen where a digit belongs is not a digit, so moved hyphens are refused.
        if (high < 0 || low < 0)
            return std::nullopt;
        // "3F" gives 3 << 4 | 15, which is 63.
        bytes[out++] = uint8_t(high << 4 | low);
        i += 2;
    }
    return VantryID::identifierWithBytes(bytes);
}

} // namespace

VantryID VantryID::randomVantryID()
{
    VantryID id;
    // The system generator draws from the kernel's entropy source, as a platform UUID generator does.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(id.m_bytes.data()), 4);
    // Both masks keep the random low bits: 0xFF becomes 0x4F here and 0xBF below. A random
    // identifier is therefore never the null one.
    id.m_bytes[6] = uint8_t((id.m_bytes[6] & 0x0F) | 0x40); // version 4
    id.m_bytes[8] = uint8_t((id.m_bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

std::optional<VantryID> VantryID::identifierFromString(const QString &text)
{
    if (text.isNull() || text.size() != 36)
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    // Characters outside Latin-1 become '?', which the parser refuses.
    return parseCanonical(latin.constData(), std::size_t(latin.size()));
}

std::optional<VantryID> VantryID::identifierFromCString(const char *text)
{
    if (!text)
        return std::nullopt;
    return parseCanonical(text, std::strlen(text));
}

// The caller must provide 16 readable bytes. Their values are not checked, so sixteen zeros give
// the null identifier, not nothing.
std::optional<VantryID> VantryID::identifierWithBytes(const uint8_t *bytes)
{
    if (!bytes)
        return std::nullopt;
    VantryID id;
    std::memcpy(id.m_bytes.data(), bytes, 16);
    return id;
}

bool VantryID::isNull() const
{
    for (uint8_t b : m_bytes)
        if (b)
            return false;
    return true;
}

QString VantryID::description() const
{
    static const char digits[] = "0123456789ABCDEF";
    // 32 digits and 4 hyphens, with no terminating zero: the length is passed on below.
    char text[36];
    int pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[pos++] = '-';
        text[pos++] = digits[m_bytes[i] >> 4];
        text[pos++] = digits[m_bytes[i] & 0x0F];
    }
    return QString::fromLatin1(text, 36);
}

QByteArray VantryID::toData() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), 16);
}
