/*
 * Compares two maps by a primary key through a replaceable comparator and breaks ties on a second
 * key read as text. The text comparison walks both strings together, weighing runs of digits by
 * value and other characters without case.
 */
#include "widgets/TWSecondaryStringSortDescriptor.h"

namespace {

int sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Values that QVariant cannot order count as equal, which leaves the decision to the secondary
// key.
int naturalOrder(const QVariant &a, const QVariant &b)
{
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

} // namespace

TWSecondaryStringSortDescriptor::TWSecondaryStringSortDescriptor(
    const QString &key, bool ascending, const QString &secondarySortKey)
    : TWSecondaryStringSortDescriptor(key, ascending, naturalOrder, secondarySortKey)
{
}

// An empty comparator is replaced by the natural order, since calling an empty std::function
// throws.
TWSecondaryStringSortDescriptor::TWSecondaryStringSortDescriptor(
    const QString &key, bool ascending, Comparator comparator, const QString &secondarySortKey)
    : m_key(key)
    , m_ascending(ascending)
    , m_comparator(comparator ? std::move(comparator) : Comparator(naturalOrder))
    , m_secondarySortKey(secondarySortKey)
{
}

int TWSecondaryStringSortDescriptor::compareObject(const QVariantMap &a, const QVariantMap &b) const
{
    const int primary = m_comparator(a.value(m_key), b.value(m_key));
    if (primary != 0)
        return m_ascending ? primary : -primary;
    // A missing key reads as an empty text, which sorts before a longer one.
    return compareNumericCaseInsensitive(
        a.value(m_secondarySortKey).toString(), b.value(m_secondarySortKey).toString());
}

int TWSecondaryStringSortDescriptor::compareNumericCaseInsensitive(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // By value: leading zeros aside, the longer run is the larger number.
            QStringView digitsA = QStringView(a).mid(i, endA - i);
            QStringView digitsB = QStringView(b).mid(j, endB - j);
            // One digit is kept, so "000" still counts as 0. Comparing lengths instead of
            // converting avoids overflow on long runs: "2" against "10" has lengths 1 and 2,
            // giving -1.
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size())
                return sign(digitsA.size() - digitsB.size());
            if (const int order = digitsA.compare(digitsB); order != 0)
                return sign(order);
            i = endA;
            j = endB;
            continue;
        }
        const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return sign(order);
        ++i;
        ++j;
    }
    // At least one text is used up here, and the one with characters left comes after; "a01" and
    // "a1" tie.
    return sign((a.size() - i) - (b.size() - j));
}
