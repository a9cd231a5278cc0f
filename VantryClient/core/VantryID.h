#pragma once
// The 16-byte identifier of every object the service knows (RFC 4122 layout).

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class VantryID {
public:
    // The null identifier (all sixteen bytes zero).
    VantryID() = default;

    static VantryID randomVantryID();
    // Parses the canonical 36-character text, digits of either case; nothing when malformed.
    static std::optional<VantryID> identifierFromString(const QString &text);
    static std::optional<VantryID> identifierFromCString(const char *text);
    static std::optional<VantryID> identifierWithBytes(const uint8_t *bytes);

    bool isEqualToVantryID(const std::optional<VantryID> &other) const { return other && *other == *this; }
    bool operator==(const VantryID &other) const = default;

    // Only the first byte takes part, so equal identifiers always hash alike.
    std::size_t hash() const { return m_bytes[0]; }
    bool isNull() const;
    void clear() { m_bytes.fill(0); }

    // 32 upper-case hexadecimal digits grouped 8-4-4-4-12.
    QString description() const;
    QString toString() const { return description(); }
    QByteArray toData() const;
    const uint8_t *bytes() const { return m_bytes.data(); }

private:
    std::array<uint8_t, 16> m_bytes {};
};

template <> struct std::hash<VantryID> {
    std::size_t operator()(const VantryID &id) const noexcept { return id.hash(); }
};

inline std::size_t qHash(const VantryID &id, std::size_t seed = 0) noexcept
{
    return id.hash() ^ seed;
}
