/*
 * Every cut rests on one measure: utf8Prefix steps through the text by utf8CharLength, and
 * fitField and copyText shorten through utf8Prefix before they pad or copy.
 */
#include "TextFit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

size_t utf8CharLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // The bounds test comes first, so a character broken off by the end of text gives 0, not a
    // read past it.
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // E0 with a second byte under A0 would encode less than U+0800; ED with one over 9F, a
        // surrogate.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

std::string_view utf8Prefix(std::string_view text, size_t maxBytes)
{
    size_t end = 0;
    while (end < text.size()) {
        // At least 1: a malformed byte measures 0, and the loop would never advance.
        const size_t length = std::max<size_t>(utf8CharLength(text.substr(end)), 1);
        // With "aé" (3 bytes) and maxBytes 2, end stays 1, since 1 + 2 > 2.
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return text.substr(0, end);
}

std::string fitField(std::string_view text, size_t width, size_t precision, bool leftAligned)
{
    const std::string_view cut = utf8Prefix(text, precision);
    // Compared first because the unsigned subtraction would wrap when the cut is wider than width.
    const std::string padding(cut.size() < width ? width - cut.size() : 0, ' ');
    return leftAligned ? std::string(cut) + padding : padding + std::string(cut);
}

void copyText(std::string_view text, char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::string_view cut = utf8Prefix(text, size - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
}
