/*
 * Builds a session history from a service reply and looks sessions up in it by identifier. Each
 * element goes through the PastSessionV3 reader, and the order received is kept.
 */
#include "records/PastSessionListV3.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

PastSessionListV3Ptr PastSessionListV3::sessionHistoryList()
{
    return std::make_shared<PastSessionListV3>();
}

PastSessionListV3Ptr PastSessionListV3::sessionHistoryListFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto list = sessionHistoryList();
    list->m_sessions = RecordConventions::readList<PastSessionV3Ptr>(
        d->value(u"sessions"_s), &PastSessionV3::pastSessionFromDictionary);
    return list;
}

PastSessionV3Ptr PastSessionListV3::sessionFromSessionListWithSessionId(
    const std::optional<VantryID> &sessionId) const
{
    for (const PastSessionV3Ptr &session : m_sessions) {
        // Null entries, which `setSessions` can bring in, are skipped. The returned session is the
        // list's own object, so a change to it shows in the list.
        if (session && session->identifier() && session->identifier()->isEqualToVantryID(sessionId))
            return session;
    }
    return nullptr;
}
