/*
 * Splits one session reply into its session, questions and participants, handing each part to the
 * reader of its own record.
 */
#include "records/KeloSessionInfoV2.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloSessionInfoV2Ptr KeloSessionInfoV2::sessionInfo()
{
    return std::make_shared<KeloSessionInfoV2>();
}

KeloSessionInfoV2Ptr KeloSessionInfoV2::sessionInfoFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    // Its three parts are still null here; the reads below fill them, whichever keys the reply
    // lacks.
    auto info = sessionInfo();
    info->m_session = KeloSessionV2::sessionFromDictionary(d->value(u"session"_s));
    info->m_questionList = KeloQuestionListV5::questionListFromArray(d->value(u"questions"_s));
    info->m_participantList
        = KeloParticipantInfoListV2::participantListFromArray(d->value(u"participants"_s));
    return info;
}
