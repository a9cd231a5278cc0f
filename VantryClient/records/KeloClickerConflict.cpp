/*
 * Reads a clicker conflict over the record's defaults, so a missing key leaves its field as an
 * empty text or an empty list.
 */
#include "records/KeloClickerConflict.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloClickerConflictPtr KeloClickerConflict::fromDictionary(
    const JsonValue &dictionary, const char *remoteIdKey)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto conflict = std::make_shared<KeloClickerConflict>();
    // The parameter decides the key: a call without it looks up "remoteId", while passing
    // "clickerId" reads the id of a roster entry.
    const QString clickerIdKey = QString::fromLatin1(remoteIdKey);
    if (d->contains(clickerIdKey))
        conflict->m_remoteId = d->value(clickerIdKey).toString();
    if (d->contains(COURSE_CLICKER_CONFLICT_CONFLICT_TYPE_KEY))
        conflict->m_conflictType = d->value(COURSE_CLICKER_CONFLICT_CONFLICT_TYPE_KEY).toString();
    if (d->contains(COURSE_CLICKER_CONFLICT_CONFLICT_USERS_KEY))
        conflict->m_conflictUsers
            = RecordConventions::listOrEmpty(d->value(COURSE_CLICKER_CONFLICT_CONFLICT_USERS_KEY));
    if (d->contains(COURSE_CLICKER_CONFLICT_CUR_OWNER_KEY))
        conflict->m_curOwner = d->value(COURSE_CLICKER_CONFLICT_CUR_OWNER_KEY).toString();
    return conflict;
}
