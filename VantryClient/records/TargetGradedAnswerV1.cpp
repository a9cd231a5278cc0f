/*
 * Reads and copies one participant's answer with its points. Parsing passes the point class's
 * parser to the list reader. The graded flag is read from its own key and does not depend on the
 * flags of the points.
 */
#include "records/TargetGradedAnswerV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

TargetGradedAnswerV1Ptr TargetGradedAnswerV1::gradedAnswer()
{
    return std::make_shared<TargetGradedAnswerV1>();
}

TargetGradedAnswerV1Ptr TargetGradedAnswerV1::gradedAnswerFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto answer = gradedAnswer();
    answer->m_answerId = RecordConventions::readIdentifier(d->value(u"answerId"_s));
    answer->m_userId = RecordConventions::readIdentifier(d->value(u"userId"_s));
    answer->m_answerGraded = d->value(u"answerGraded"_s).toBool();
    answer->m_answerLocations = RecordConventions::readList<TargetGradedAnswerPointV1Ptr>(
        d->value(u"answerLocations"_s), &TargetGradedAnswerPointV1::answerPointFromDictionary);
    return answer;
}

TargetGradedAnswerV1Ptr TargetGradedAnswerV1::copy() const
{
    // Copied field by field, so a member added later needs a line here or it keeps its default in
    // the copy.
    auto copy = gradedAnswer();
    copy->m_answerId = m_answerId;
    copy->m_userId = m_userId;
    copy->m_answerGraded = m_answerGraded;
    // Plain assignment would share the points, and marking one in the copy would then change the
    // original.
    copy->m_answerLocations = RecordConventions::copyEach(m_answerLocations);
    return copy;
}
