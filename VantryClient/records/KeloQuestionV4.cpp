/*
 * Builds a V4 question from a service dictionary: the inherited steps read the shared fields, and
 * the code between them reads the answers, buckets and target locations.
 */
#include "records/KeloQuestionV4.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloQuestionV4Ptr KeloQuestionV4::question()
{
    return std::make_shared<KeloQuestionV4>();
}

KeloQuestionV4Ptr KeloQuestionV4::questionFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto q = question();
    q->readIdentity(*d);

    // Both as received: the reply's own list and bucket table, nothing lower-cased.
    q->m_correctAnswerData = d->value(u"correctAnswerData"_s).toList();
    q->m_questionAnswerBuckets = d->value(u"questionAnswerBuckets"_s).toDictionary();
    // Either pointer is null when its value is absent or of another kind, so both are tested
    // before use. The helper adds to the table in place.
    if (q->m_correctAnswerData && q->m_questionAnswerBuckets)
        addZeroBucketsForCorrectAnswers(*q->m_questionAnswerBuckets, *q->m_correctAnswerData);

    q->m_correctAnswerOther = d->value(u"correctAnswerOther"_s).toBool();
    // False keeps the scoring keys in the case the service sent, in line with the untouched
    // answers above.
    q->readAnswerScoring(*d, false);
    if (const JsonValue locations = d->value(u"targetAnswerLocations"_s); !locations.isNothing())
        q->m_targetAnswerLocations = std::make_shared<std::vector<PointV1Ptr>>(
            RecordConventions::readList<PointV1Ptr>(locations, &PointV1::pointFromDictionary));
    q->m_attachmentHidden = d->value(u"attachmentHidden"_s).toBool();
    q->readDetails(*d);
    return q;
}
