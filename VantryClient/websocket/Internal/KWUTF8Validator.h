#pragma once
// Incremental UTF-8 check (RFC 3629) for text messages that arrive in pieces.
//
// A character may be cut anywhere between two pieces; the check fails at the first byte that can
// no longer start or continue a valid sequence (overlong forms, surrogates and code points above
// U+10FFFF included), and a finished message must not end inside a character.

#include <cstddef>
#include <cstdint>

class KWUTF8Validator {
public:
    // False once the bytes seen so far cannot be the start of valid UTF-8.
    bool feed(const uint8_t *bytes, size_t length);
    // True when everything fed so far is valid and ends on a character boundary.
    bool isComplete() const { return !m_failed && m_needed == 0; }
    bool hasFailed() const { return m_failed; }
    void reset() { *this = KWUTF8Validator(); }

    // Whole-buffer check.
    static bool isValid(const uint8_t *bytes, size_t length);

private:
    uint8_t m_needed = 0; // continuation bytes still expected
    uint8_t m_low = 0x80; // allowed range of the next continuation byte
    uint8_t m_high = 0xBF;
    bool m_failed = false;
};
