#pragma once
// Orders dictionaries by one key and, where those values are equal, by a second key read as text the way
// people read it: "item 2" before "item 10", letters without regard to case.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class TWSecondaryStringSortDescriptor {
public:
    // -1, 0 or 1 as a is before, with or after b.
    using Comparator = std::function<int(const QVariant &a, const QVariant &b)>;

    TWSecondaryStringSortDescriptor(const QString &key, bool ascending, const QString &secondarySortKey);
    // Primary values compared by comparator in place of their natural order.
    TWSecondaryStringSortDescriptor(
        const QString &key, bool ascending, Comparator comparator, const QString &secondarySortKey);

    const QString &key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    const QString &secondarySortKey() const { return m_secondarySortKey; }
    void setSecondarySortKey(const QString &key) { m_secondarySortKey = key; }

    // The primary order (reversed when descending); on a tie the secondary values, always ascending.
    int compareObject(const QVariantMap &a, const QVariantMap &b) const;

    // Texts compared case-insensitively with runs of digits compared by their value.
    static int compareNumericCaseInsensitive(const QString &a, const QString &b);

private:
    QString m_key;
    bool m_ascending = true;
    Comparator m_comparator;
    QString m_secondarySortKey;
};
