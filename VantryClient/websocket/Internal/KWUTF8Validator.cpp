/*
 * Checks UTF-8 with a small state machine: a lead byte fixes how many continuation bytes must
 * follow and the range of the first one, and each continuation byte then counts down. This state
 * stays in the members between calls, so feed() may stop inside a character and go on with the
 * next piece, while isValid() runs a fresh validator over one whole buffer.
 */
#include "websocket/Internal/KWUTF8Validator.h"

#include <cstring>

bool KWUTF8Validator::feed(const uint8_t *bytes, size_t length)
{
    if (m_failed)
        return false;
    size_t i = 0;
    while (i < length) {
        if (m_needed == 0) {
            // ASCII runs are the common case: skip them eight bytes at a time.
            while (i + 8 <= length) {
                // Copied because bytes may not be aligned for a 64-bit read. One byte with its top
                // bit set ends the run.
                uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i == length)
                break;
            const uint8_t b = bytes[i++];
            if (b < 0x80)
                continue;
            // RFC 3629 section 4 (the table of well-formed byte sequences).
            if (b >= 0xC2 && b <= 0xDF) {
                m_needed = 1;
                m_low = 0x80, m_high = 0xBF;
            } else if (b == 0xE0) {
                m_needed = 2;
                // E0 80 to E0 9F would be overlong: E0 A0 80 is already U+0800, the first
                // character that needs three bytes.
                m_low = 0xA0, m_high = 0xBF;
            } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
                m_needed = 2;
                m_low = 0x80, m_high = 0xBF;
            } else if (b == 0xED) {
                m_needed = 2;
                // ED A0 80 would be U+D800, the first surrogate.
                m_low = 0x80, m_high = 0x9F;
            } else if (b == 0xF0) {
                m_needed = 3;
                m_low = 0x90, m_high = 0xBF;
            } else if (b >= 0xF1 && b <= 0xF3) {
                m_needed = 3;
                m_low = 0x80, m_high = 0xBF;
            } else if (b == 0xF4) {
                m_needed = 3;
                m_low = 0x80, m_high = 0x8F;
            } else {
                m_failed = true;
                return false;
            }
        } else {
            const uint8_t b = bytes[i++];
            if (b < m_low || b > m_high) {
                m_failed = true;
                return false;
            }
            --m_needed;
            // Only the byte right after the lead has a narrowed range.
            m_low = 0x80, m_high = 0xBF;
        }
    }
    return true;
}

bool KWUTF8Validator::isValid(const uint8_t *bytes, size_t length)
{
    KWUTF8Validator validator;
    return validator.feed(bytes, length) && validator.isComplete();
}
