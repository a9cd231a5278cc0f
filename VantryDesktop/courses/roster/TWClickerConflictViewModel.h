#pragma once
// What the clicker conflict window lists: the student who owns a clicker id and gets the credit for its
// votes, and the other students of the tab on show who claim the same id.

#include "courses/roster/TWCourseRosterTableAdapter.h"

#include <QList>
#include <QString>

// The window's column identifiers, which are also the keys of its rows.
inline constexpr char kCourseRosterNameColumnID[] = "courseRosterNameColumnID";
inline constexpr char kCourseRosterConflictColumnID[] = "courseRosterConflictColumnID";

inline constexpr char kClickerConflictDescription[]
    = "Only %1 %2 will receive credit for responses using clicker ID #%3.";
// When the owner is not among the rows on show (a removed owner, or one outside the roster).
inline constexpr char kClickerConflictDescriptionWithoutOwner[]
    = "Only the current owner of clicker ID #%1 will receive credit for responses using it.";

struct TWClickerConflictRow {
    // "Last, First".
    QString name;
    QString firstName;
    QString lastName;
    // 1 for a student who claims the id without owning it, 0 for the owner.
    int conflict = 0;
    bool operator==(const TWClickerConflictRow &) const = default;
};

class TWClickerConflictViewModel {
public:
    // Fills the owner's names and the clicker id from the clicked row's first conflict, and returns the rows:
    // each claimant found among rows (with the mark), then the owner (without), sorted by name. The caller
    // stores them with setConflictedStudents.
    QList<TWClickerConflictRow> setupConflictedStudents(
        const QString &participantId, const QList<TWCourseRosterTableAdapterPtr> &rosterModel);

    const QList<TWClickerConflictRow> &conflictedStudents() const { return m_conflictedStudents; }
    void setConflictedStudents(const QList<TWClickerConflictRow> &rows) { m_conflictedStudents = rows; }
    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    QString remoteId() const { return m_remoteId; }
    // Whether the owner was found among the rows.
    bool hasOwner() const { return m_hasOwner; }
    // The sentence above the list.
    QString conflictDescription() const;

    // Empty names and "-- Not Registered --" after every other name; the others character by character,
    // case-sensitive, with runs of digits compared by their value when numeric is set. Negative, 0 or
    // positive.
    static int compareNames(const QString &a, const QString &b, bool numeric);

private:
    QList<TWClickerConflictRow> m_conflictedStudents;
    QString m_firstName;
    QString m_lastName;
    QString m_remoteId;
    bool m_hasOwner = false;
};
