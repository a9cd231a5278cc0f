#pragma once
// The session history of a course, in the order in which the service sends it.

#include "core/JsonValue.h"
#include "core/VantryID.h"
#include "records/PastSessionV3.h"

#include <memory>
#include <optional>
#include <vector>

class PastSessionListV3;
using PastSessionListV3Ptr = std::shared_ptr<PastSessionListV3>;

class PastSessionListV3 {
public:
    static PastSessionListV3Ptr sessionHistoryList();
    // A reply without "sessions" gives an empty list.
    static PastSessionListV3Ptr sessionHistoryListFromDictionary(const JsonValue &dictionary);

    // The first session whose identifier equals `sessionId`, or nothing; a session without an
    // identifier never matches.
    PastSessionV3Ptr sessionFromSessionListWithSessionId(const std::optional<VantryID> &sessionId) const;

    const std::vector<PastSessionV3Ptr> &sessions() const { return m_sessions; }
    void setSessions(const std::vector<PastSessionV3Ptr> &sessions) { m_sessions = sessions; }

private:
    std::vector<PastSessionV3Ptr> m_sessions;
};
