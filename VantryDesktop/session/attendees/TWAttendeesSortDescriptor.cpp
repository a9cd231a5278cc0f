/*
 * Orders the rows of the attendees table by comparing one part of two rows: a name, a responded
 * mark or quiz progress. The static factories build descriptors whose comparators answer -1, 0 or
 * 1, and compare() turns that answer round for a descending order. sort() asks a list of
 * descriptors in turn until one tells two rows apart. The comparators share one rule for absent
 * parts, so they need not test for null themselves.
 */
#include "session/attendees/TWAttendeesSortDescriptor.h"

#include <algorithm>
#include <optional>

namespace {

// Brings QString::compare results, whose size has no meaning, down to the -1, 0 or 1 a comparator
// promises: 5 becomes 1, -3 becomes -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

std::optional<QString> partName(const TWAttendeesTableRow &row, const QString &key)
{
    if (key == QLatin1String(kPollingSessionAttendeeAdapterKey)) {
        if (const auto part = row->pollingSessionAttendeeAdapter())
            return part->name();
    } else if (key == QLatin1String(kQuizzingSessionAttendeeAdapterKey)) {
        if (const auto part = row->quizzingSessionAttendeeAdapter())
            return part->name();
    } else if (key == QLatin1String(kAttendanceSessionAttendeeAdapterKey)) {
        if (const auto part = row->attendanceSessionAttendeeAdapter())
            return part->name();
    }
    // An unknown key ends here as well as an absent part, so a name descriptor with such a key
    // finds its rows equal.
    return std::nullopt;
}

// Rows without the compared part go after those with it.
template <typename Part> std::optional<int> compareMissing(const Part &a, const Part &b)
{
    // No value means that both parts exist and the caller has to compare them; 0 means that both
    // are absent and the rows tie.
    if (a && b)
        return std::nullopt;
    return a ? -1 : (b ? 1 : 0);
}

} // namespace

TWAttendeesSortDescriptor::TWAttendeesSortDescriptor(
    const QString &key, bool ascending, Comparator comparator)
    : m_key(key)
    , m_ascending(ascending)
    , m_comparator(std::move(comparator))
{
}

TWAttendeesSortDescriptor TWAttendeesSortDescriptor::nameDescriptor(const QString &key)
{
    // The key is captured by value because the comparator outlives this call.
    return { key, true, [key](const TWAttendeesTableRow &a, const TWAttendeesTableRow &b) {
                const std::optional<QString> nameA = partName(a, key);
                const std::optional<QString> nameB = partName(b, key);
                if (const auto missing = compareMissing(nameA, nameB))
                    return *missing;
                return sign(nameA->compare(*nameB, Qt::CaseSensitive));
            } };
}

TWAttendeesSortDescriptor TWAttendeesSortDescriptor::respondedDescriptor()
{
    return { QString::fromLatin1(kPollingSessionAttendeeAdapterKey), true,
        [](const TWAttendeesTableRow &a, const TWAttendeesTableRow &b) {
            const auto partA = a->pollingSessionAttendeeAdapter();
            const auto partB = b->pollingSessionAttendeeAdapter();
            if (const auto missing = compareMissing(partA, partB))
                return *missing;
            if (partA->isResponded() == partB->isResponded())
                return 0;
            return partA->isResponded() ? -1 : 1;
        } };
}

TWAttendeesSortDescriptor TWAttendeesSortDescriptor::progressDescriptor()
{
    return { QString::fromLatin1(kQuizzingSessionAttendeeAdapterKey), true,
        [](const TWAttendeesTableRow &a, const TWAttendeesTableRow &b) {
            const auto partA = a->quizzingSessionAttendeeAdapter();
            const auto partB = b->quizzingSessionAttendeeAdapter();
            if (const auto missing = compareMissing(partA, partB))
                return *missing;
            // An empty dictionary stands in for absent progress, so the lookups below need no null
            // check.
            const JsonDictPtr progressA = partA->progressInfo() ? partA->progressInfo() : JsonDict::create();
            const JsonDictPtr progressB = partB->progressInfo() ? partB->progressInfo() : JsonDict::create();
            const int64_t countA = progressA->value(QString::fromLatin1(kProgressAnswerCountKey)).toInt64();
            const int64_t countB = progressB->value(QString::fromLatin1(kProgressAnswerCountKey)).toInt64();
            // The answer count outranks submission: 5 answers not submitted come before 3 answers
            // submitted. Submission and name are looked at just when the counts are equal.
            if (countA != countB)
                return countA > countB ? -1 : 1;
            const bool submittedA = progressA->value(QString::fromLatin1(kProgressSubmittedKey)).toBool();
            const bool submittedB = progressB->value(QString::fromLatin1(kProgressSubmittedKey)).toBool();
            if (submittedA != submittedB)
                return submittedA ? -1 : 1;
            const QString nameA = progressA->value(QString::fromLatin1(kProgressNameKey)).toString();
            const QString nameB = progressB->value(QString::fromLatin1(kProgressNameKey)).toString();
            return sign(nameA.compare(nameB, Qt::CaseInsensitive));
        } };
}

TWAttendeesSortDescriptor TWAttendeesSortDescriptor::reversed() const
{
    return { m_key, !m_ascending, m_comparator };
}

int TWAttendeesSortDescriptor::compare(const TWAttendeesTableRow &a, const TWAttendeesTableRow &b) const
{
    // Calling an empty std::function would throw, so a default descriptor answers 0 here.
    if (m_key.isEmpty() || !m_comparator)
        return 0;
    const int result = m_comparator(a, b);
    // The whole answer is negated, the placing of absent parts included: in descending order, rows
    // without the part come first.
    return m_ascending ? result : -result;
}

void TWAttendeesSortDescriptor::sort(
    TWAttendeesTableRows &rows, const QList<TWAttendeesSortDescriptor> &descriptors)
{
    std::stable_sort(
        rows.begin(), rows.end(), [&](const TWAttendeesTableRow &a, const TWAttendeesTableRow &b) {
            for (const TWAttendeesSortDescriptor &descriptor : descriptors) {
                // The first answer other than 0 decides. If progress gives 0 and name gives 1, a
                // does not go before b.
                if (const int result = descriptor.compare(a, b))
                    return result < 0;
            }
            // Equal rows must give false, as std::stable_sort requires of a strict ordering.
            return false;
        });
}
