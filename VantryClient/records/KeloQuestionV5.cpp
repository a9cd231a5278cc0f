/*
 * Builds a question from a received dictionary and brings its answer texts to lower case, so that
 * bucket labels and correct answers can be matched as plain text. Identity, scoring and detail
 * fields are left to the readers of the base class.
 */
#include "records/KeloQuestionV5.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

JsonValue lowerCased(const JsonValue &value)
{
    // Only texts have a case; anything else the service sends is left as it came.
    return value.isString() ? JsonValue(value.toString().toLower()) : value;
}

} // namespace

KeloQuestionV5Ptr KeloQuestionV5::question()
{
    return std::make_shared<KeloQuestionV5>();
}

KeloQuestionV5Ptr KeloQuestionV5::questionFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto q = question();
    q->readIdentity(*d);

    // The received list itself, so that whoever holds the reply sees the same list.
    q->m_correctAnswerData = d->value(u"correctAnswerData"_s).toList();
    const JsonDictPtr received = d->value(u"questionAnswerBuckets"_s).toDictionary();
    // With no table received an empty one is made, so correct answers still gain their zero
    // buckets below. Copying keeps those added buckets out of the received table.
    q->m_questionAnswerBuckets = received ? received->copy() : JsonDict::create();
    const QString labelKey = QString::fromLatin1(kBucketLabelKey);
    for (auto &[key, bucket] : q->m_questionAnswerBuckets->entries()) {
        if (const JsonDictPtr b = bucket.toDictionary())
            b->insert(labelKey, lowerCased(b->value(labelKey)));
    }
    if (q->m_correctAnswerData) {
        for (JsonValue &answer : q->m_correctAnswerData->values())
            answer = lowerCased(answer);
        // Must follow both lower-casing steps: the label "Paris" and the answer "PARIS" are both
        // "paris" by now, so no second bucket appears.
        addZeroBucketsForCorrectAnswers(*q->m_questionAnswerBuckets, *q->m_correctAnswerData);
    }

    q->m_correctAnswerOther = d->value(u"correctAnswerOther"_s).toBool();
    q->readAnswerScoring(*d, true);
    if (const JsonValue targetData = d->value(u"targetData"_s); !targetData.isNothing())
        q->m_targetData = TargetDataV1::targetDataWithDictionary(targetData);
    if (const JsonListPtr attachments = d->value(u"attachments"_s).toList())
        q->m_attachments = attachments->copy();
    q->readDetails(*d);
    return q;
}
