/*
 * Reads a question's target data from JSON and makes deep copies of it. Both paths start from a
 * blank object with empty lists and leave the content of the items to the item classes.
 */
#include "records/TargetDataV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

TargetDataV1Ptr TargetDataV1::targetData()
{
    return std::make_shared<TargetDataV1>();
}

TargetDataV1Ptr TargetDataV1::targetDataWithDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto data = targetData();
    // Both keys are tested: a missing one keeps the default empty list.
    if (const JsonValue locations = d->value(u"correctLocations"_s); !locations.isNothing())
        data->m_correctLocations = RecordConventions::readList<TargetGradeLocationV1Ptr>(
            locations, &TargetGradeLocationV1::locationFromDictionary);
    if (const JsonValue answers = d->value(u"gradedAnswers"_s); !answers.isNothing())
        data->m_gradedAnswers = RecordConventions::readList<TargetGradedAnswerV1Ptr>(
            answers, &TargetGradedAnswerV1::gradedAnswerFromDictionary);
    return data;
}

TargetDataV1Ptr TargetDataV1::copy() const
{
    auto copy = targetData();
    // Assigning the vectors directly would copy only the pointers and leave both objects sharing
    // their items. A list added to the class needs its own line here.
    copy->m_correctLocations = RecordConventions::copyEach(m_correctLocations);
    copy->m_gradedAnswers = RecordConventions::copyEach(m_gradedAnswers);
    return copy;
}
