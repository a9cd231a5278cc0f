/*
 * Turns a service array into a list record: each element goes through
 * KeloParticipantInfoV2::participantFromDictionary, and the resulting vector replaces the empty
 * one of a new list.
 */
#include "records/KeloParticipantInfoListV2.h"

#include "core/RecordConventions.h"

KeloParticipantInfoListV2Ptr KeloParticipantInfoListV2::participantList()
{
    return std::make_shared<KeloParticipantInfoListV2>();
}

KeloParticipantInfoListV2Ptr KeloParticipantInfoListV2::participantListFromArray(const JsonValue &array)
{
    auto list = participantList();
    list->m_participants = RecordConventions::readList<KeloParticipantInfoV2Ptr>(
        array, &KeloParticipantInfoV2::participantFromDictionary);
    return list;
}
