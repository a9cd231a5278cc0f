/*
 * Reads and copies one answer point, whose correctness flag is taken from the JSON and not worked
 * out from the coordinates.
 */
#include "records/TargetGradedAnswerPointV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

TargetGradedAnswerPointV1Ptr TargetGradedAnswerPointV1::targetGradedAnswerPoint()
{
    return std::make_shared<TargetGradedAnswerPointV1>();
}

TargetGradedAnswerPointV1Ptr TargetGradedAnswerPointV1::answerPointFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto point = targetGradedAnswerPoint();
    point->m_index = d->value(u"index"_s).toInt64();
    point->m_x = d->value(u"x"_s).toDouble();
    point->m_y = d->value(u"y"_s).toDouble();
    point->m_answerCorrect = d->value(u"answerCorrect"_s).toBool();
    return point;
}

TargetGradedAnswerPointV1Ptr TargetGradedAnswerPointV1::copy() const
{
    // The copy constructor is enough because the members are plain values; a pointer member would
    // end up shared between the two points.
    return std::make_shared<TargetGradedAnswerPointV1>(*this);
}
