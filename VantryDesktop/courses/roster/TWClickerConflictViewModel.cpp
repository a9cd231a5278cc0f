/*
 * Turns a clicked roster row into the rows and the sentence of the conflict window.
 * setupConflictedStudents takes the row's first conflict, looks up owner and claimants among the
 * rows it was given, and sorts what it found with compareNames. On the way it keeps the clicker
 * id, the owner's names and whether an owner was found; conflictDescription builds its sentence
 * from these, so it has to be called afterwards.
 */
#include "courses/roster/TWClickerConflictViewModel.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString localized(const char *text)
{
    return QCoreApplication::translate("TWClickerConflictViewModel", text);
}

bool isSpecialName(const QString &name)
{
    return name.isEmpty() || name == QLatin1String(kNotRegisteredName);
}

// First name Ada and last name Berg give "Berg, Ada". Both names go in with a single arg call, so
// a "%1" inside a name is not taken for a placeholder.
TWClickerConflictRow conflictRow(const QString &firstName, const QString &lastName, int conflict)
{
    return { QStringLiteral("%1, %2").arg(lastName, firstName), firstName, lastName, conflict };
}

// ASCII digits only; digits of other scripts are compared as ordinary characters.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Two runs of digits by value: leading zeros aside, the longer run is the larger number.
int compareDigitRuns(QStringView a, QStringView b)
{
    // Stops at the last digit, so "000" becomes "0" and not an empty run.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // With equal lengths the order of the text is the order of the values. Nothing is converted to
    // an integer, so a run of any length cannot overflow.
    return a.compare(b, Qt::CaseSensitive);
}

} // namespace

// With numeric set, "Unit 9" comes before "Unit 10", because 9 is less than 10; without it, after,
// because the character 9 is greater than 1.
int TWClickerConflictViewModel::compareNames(const QString &a, const QString &b, bool numeric)
{
    const bool aSpecial = isSpecialName(a);
    const bool bSpecial = isSpecialName(b);
    if (aSpecial != bSpecial)
        return aSpecial ? 1 : -1;
    if (!numeric)
        return a.compare(b, Qt::CaseSensitive);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < a.size() && isDigit(a.at(iEnd)))
                ++iEnd;
            while (jEnd < b.size() && isDigit(b.at(jEnd)))
                ++jEnd;
            const int runs
                = compareDigitRuns(QStringView(a).mid(i, iEnd - i), QStringView(b).mid(j, jEnd - j));
            if (runs != 0)
                return runs;
            // Runs of equal value are skipped whole, even when their lengths differ: "A07" and
            // "A7" compare as 0.
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i).unicode() < b.at(j).unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is the beginning of the other, and the shorter one comes first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

QList<TWClickerConflictRow> TWClickerConflictViewModel::setupConflictedStudents(
    const QString &participantId, const QList<TWCourseRosterTableAdapterPtr> &rosterModel)
{
    // Ids are compared in lower case, so their spelling may differ in case between roster and
    // conflict. The first match wins; no match gives null.
    const auto rowWithId = [&rosterModel](const QString &id) -> TWCourseRosterTableAdapterPtr {
        const QString lowered = id.toLower();
        const auto found = std::find_if(
            rosterModel.cbegin(), rosterModel.cend(), [&lowered](const TWCourseRosterTableAdapterPtr &row) {
                return row->participantId.toLower() == lowered;
            });
        return found != rosterModel.cend() ? *found : nullptr;
    };

    QString ownerId;
    QStringList claimants;
    const TWCourseRosterTableAdapterPtr clicked = rowWithId(participantId);
    if (clicked != nullptr && !clicked->clickerConflicts.empty()
        && clicked->clickerConflicts.front() != nullptr) {
        const KeloClickerConflictPtr &conflict = clicked->clickerConflicts.front();
        m_remoteId = conflict->remoteId();
        ownerId = conflict->curOwner();
        if (conflict->conflictUsers() != nullptr)
            for (const JsonValue &user : *conflict->conflictUsers())
                claimants.append(user.toString());
    }

    // Cleared on each call, so an owner found for an earlier row does not carry over.
    m_hasOwner = false;
    if (!ownerId.isEmpty())
        if (const TWCourseRosterTableAdapterPtr owner = rowWithId(ownerId)) {
            m_firstName = owner->firstName;
            m_lastName = owner->lastName;
            m_hasOwner = true;
        }

    QList<TWClickerConflictRow> rows;
    for (const QString &claimant : std::as_const(claimants)) {
        // A claimant without a row on show drops out. An empty id is passed over, since it would
        // match rows whose own id is empty.
        const QString lowered = claimant.toLower();
        for (const TWCourseRosterTableAdapterPtr &row : rosterModel)
            if (!lowered.isEmpty() && row->participantId.toLower() == lowered)
                rows.append(conflictRow(row->firstName, row->lastName, 1));
    }
    // Without an owner on show there is no one to name: the sentence says so, and only claimants are listed.
    if (m_hasOwner)
        rows.append(conflictRow(m_firstName, m_lastName, 0));
    // Stable, so with equal names a claimant stays ahead of the owner, who was appended last.
    std::stable_sort(
        rows.begin(), rows.end(), [](const TWClickerConflictRow &a, const TWClickerConflictRow &b) {
            return compareNames(a.name, b.name, true) < 0;
        });
    return rows;
}

QString TWClickerConflictViewModel::conflictDescription() const
{
    if (!m_hasOwner)
        return localized(kClickerConflictDescriptionWithoutOwner).arg(m_remoteId);
    return localized(kClickerConflictDescription).arg(m_firstName, m_lastName, m_remoteId);
}
