#pragma once
// One ordering of the attendees table's rows: the row part it compares (named by the part's key),
// the direction and the comparison. The table sorts by a list of them, the first deciding first.

#include "session/attendees/TWAttendeesTableModel.h"

#include <QList>
#include <QString>

#include <functional>

class TWAttendeesSortDescriptor {
public:
    // -1, 0 or 1 as a is before, with or after b, ascending.
    using Comparator = std::function<int(const TWAttendeesTableRow &a, const TWAttendeesTableRow &b)>;

    // Without a key: every row compares equal.
    TWAttendeesSortDescriptor() = default;
    TWAttendeesSortDescriptor(const QString &key, bool ascending, Comparator comparator);

    // By the display name of the named part, case-sensitive.
    static TWAttendeesSortDescriptor nameDescriptor(const QString &key);
    // Polling rows: responded before not responded.
    static TWAttendeesSortDescriptor respondedDescriptor();
    // Quizzing rows by progress: more answers first, then submitted first, then by name without
    // regard to case.
    static TWAttendeesSortDescriptor progressDescriptor();

    const QString &key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    TWAttendeesSortDescriptor reversed() const;
    int compare(const TWAttendeesTableRow &a, const TWAttendeesTableRow &b) const;

    // Sorts rows in place by descriptors; rows all descriptors find equal keep their order.
    static void sort(TWAttendeesTableRows &rows, const QList<TWAttendeesSortDescriptor> &descriptors);

private:
    QString m_key;
    bool m_ascending = true;
    Comparator m_comparator;
};
