#pragma once
// Rosters for the roster tests: participants with names, clicker ids, conflicts, blocked and dropped flags.

#include "records/KeloRoster.h"

#include <QStringList>

#include <initializer_list>

// A participant id of the form the service sends, from a small number.
inline QString rosterId(int n)
{
    return QStringLiteral("%1-0000-4000-8000-00000000000A").arg(n, 8, 16, QLatin1Char('0')).toUpper();
}

inline KeloParticipantPtr rosterStudent(int n, const QString &first, const QString &last,
    const QStringList &clickers = {}, bool blocked = false, bool dropped = false)
{
    auto p = std::make_shared<KeloParticipant>();
    p->setIdentifier(rosterId(n));
    p->setFirstName(first);
    p->setLastName(last);
    p->setEmail(QStringLiteral("student%1@example.edu").arg(n));
    p->setStudentId(QStringLiteral("S%1").arg(n));
    auto ids = JsonList::create();
    for (const QString &clicker : clickers)
        ids->append(clicker);
    p->setRemoteIds(ids);
    p->setBlockedUser(blocked ? 1 : 0);
    p->setIsSelfRemoved(dropped);
    return p;
}

// Gives p a conflict over clicker, owned by the participant numbered owner, claimed by the others.
inline void rosterConflict(const KeloParticipantPtr &p, const QString &clicker, const QString &ownerId,
    std::initializer_list<QString> claimants)
{
    auto conflict = std::make_shared<KeloClickerConflict>();
    conflict->setRemoteId(clicker);
    conflict->setCurOwner(ownerId);
    auto users = JsonList::create();
    for (const QString &claimant : claimants)
        users->append(claimant);
    conflict->setConflictUsers(users);
    p->setClickerConflicts({ conflict });
}

inline KeloRosterPtr rosterOf(std::initializer_list<KeloParticipantPtr> participants)
{
    auto roster = std::make_shared<KeloRoster>();
    roster->setParticipants(std::vector<KeloParticipantPtr>(participants));
    return roster;
}
