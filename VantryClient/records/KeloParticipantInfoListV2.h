/*
 * Wraps a vector of shared participant records that starts empty and is replaced as a whole, by
 * the array reader or the setter.
 */
#pragma once
// The participants of a session, in the service's order.

#include "core/JsonValue.h"
#include "records/KeloParticipantInfoV2.h"

#include <memory>
#include <vector>

class KeloParticipantInfoListV2;
using KeloParticipantInfoListV2Ptr = std::shared_ptr<KeloParticipantInfoListV2>;

class KeloParticipantInfoListV2 {
public:
    static KeloParticipantInfoListV2Ptr participantList();
    static KeloParticipantInfoListV2Ptr participantListFromArray(const JsonValue &array);

    // Refers to the member, so it must not outlive the list; copying the vector still shares the
    // participants in it.
    const std::vector<KeloParticipantInfoV2Ptr> &participants() const { return m_participants; }
    void setParticipants(const std::vector<KeloParticipantInfoV2Ptr> &participants)
    {
        m_participants = participants;
    }

private:
    std::vector<KeloParticipantInfoV2Ptr> m_participants;
};
