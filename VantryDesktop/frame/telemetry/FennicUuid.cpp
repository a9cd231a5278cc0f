/*
 * Makes, reads and prints 16-byte identifiers. Text and bytes run in the same order, two digits to
 * a byte with the high half first, so parse() undoes toString(). Malformed text and the all-zero
 * identifier both parse as zero, and a caller can't tell them apart.
 */
#include "frame/telemetry/FennicUuid.h"

#include <QRandomGenerator>

namespace fennic {

const uuid uuid::zero;

uuid uuid::random()
{
    std::array<uint8_t, 16> bytes;
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        for (size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    }
    // Sets the version and variant bits: 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8. With
    // these bits set, the result can never equal zero.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    return uuid(bytes);
}

uuid uuid::parse(const QString &text)
{
    if (text.size() != 36)
        return zero;
    std::array<uint8_t, 16> bytes {};
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return zero;
            continue;
        }
        int value;
        if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (c >= u'a' && c <= u'f')
            value = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            value = c - u'A' + 10;
        else
            return zero;
        // For "A7" the first digit goes in as 0xA0 and the second makes it 0xA7.
        bytes[nibble / 2] = uint8_t(bytes[nibble / 2] | (nibble % 2 ? value : value << 4));
        ++nibble;
    }
    return uuid(bytes);
}

QString uuid::toString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.append(u'-');
        text.append(QLatin1Char(kDigits[m_bytes[i] >> 4]));
        text.append(QLatin1Char(kDigits[m_bytes[i] & 0x0F]));
    }
    return text;
}

} // namespace fennic
