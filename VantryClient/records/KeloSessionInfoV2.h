#pragma once
// A session together with its questions and its participants.

#include "core/JsonValue.h"
#include "records/KeloParticipantInfoListV2.h"
#include "records/KeloQuestionListV5.h"
#include "records/KeloSessionV2.h"

#include <memory>

class KeloSessionInfoV2;
using KeloSessionInfoV2Ptr = std::shared_ptr<KeloSessionInfoV2>;

class KeloSessionInfoV2 {
public:
    static KeloSessionInfoV2Ptr sessionInfo();
    // All three parts are always read, so a reply that lacks one still gives an empty part.
    static KeloSessionInfoV2Ptr sessionInfoFromDictionary(const JsonValue &dictionary);

    KeloSessionV2Ptr session() const { return m_session; }
    void setSession(const KeloSessionV2Ptr &session) { m_session = session; }
    KeloQuestionListV5Ptr questionList() const { return m_questionList; }
    void setQuestionList(const KeloQuestionListV5Ptr &questionList) { m_questionList = questionList; }
    KeloParticipantInfoListV2Ptr participantList() const { return m_participantList; }
    void setParticipantList(const KeloParticipantInfoListV2Ptr &participantList)
    {
        m_participantList = participantList;
    }

private:
    KeloSessionV2Ptr m_session;
    KeloQuestionListV5Ptr m_questionList;
    KeloParticipantInfoListV2Ptr m_participantList;
};
