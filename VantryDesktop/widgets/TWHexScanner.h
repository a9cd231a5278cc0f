#pragma once
// Reads a hexadecimal number from the start of a text the way a text scanner does: characters to skip
// first, then digits up to the first other character.

#include <QChar>
#include <QStringView>

#include <functional>

class TWHexScanner {
public:
    // The number read; 0 when no digit comes; a number too large for 32 bits reads as all ones.
    static quint32 scanHexInt(QStringView text, const std::function<bool(QChar)> &skipped);
};
