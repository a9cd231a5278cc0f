/*
 * Skips leading characters, then gathers hexadecimal digits: with "#" skipped, "#1Fg" gives 1,
 * then 1 * 16 + 15 = 31, and stops at "g".
 */
#include "widgets/TWHexScanner.h"

#include <algorithm>
#include <limits>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

quint32 TWHexScanner::scanHexInt(QStringView text, const std::function<bool(QChar)> &skipped)
{
    qsizetype i = 0;
    while (i < text.size() && skipped && skipped(text.at(i)))
        ++i;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            break;
        // Capped at every digit, so the 64-bit product cannot overflow; "100000000" ends as
        // 0xFFFFFFFF.
        value = std::min<quint64>(value * 16 + quint64(digit), std::numeric_limits<quint32>::max());
    }
    return quint32(value);
}
