#pragma once
// The telemetry log's 16-byte identifier (sessions, devices, hardware, users) and its upper-case
// 8-4-4-4-12 text form.

#include <QString>

#include <array>
#include <cstdint>

namespace fennic {

class uuid {
public:
    // The all-zero value, which stands for "none".
    static const uuid zero;

    constexpr uuid() = default;
    explicit uuid(const std::array<uint8_t, 16> &bytes)
        : m_bytes(bytes)
    {
    }
    // 16 bytes from a secure random source, marked as a version-4 identifier. A seeded
    // pseudo-random generator would give two sessions started in the same second one id, and the
    // later session file would replace the earlier one.
    static uuid random();
    // Exactly 36 characters in the 8-4-4-4-12 grouping with hexadecimal digits of either case;
    // anything else parses as zero.
    static uuid parse(const QString &text);

    bool isZero() const { return *this == zero; }
    const std::array<uint8_t, 16> &bytes() const { return m_bytes; }
    // Upper-case hexadecimal digits, for example "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0".
    QString toString() const;

    bool operator==(const uuid &) const = default;

private:
    std::array<uint8_t, 16> m_bytes {};
};

} // namespace fennic
