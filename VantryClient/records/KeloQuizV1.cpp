/*
 * Reads a quiz description from a dictionary into a record made by quiz(). Only the dates test for
 * their key; the other fields are overwritten whether or not it is there, so the defaults of
 * quiz() do not survive for them.
 */
#include "records/KeloQuizV1.h"

#include "core/RecordConventions.h"

using RecordConventions::keyFromConstant;

KeloQuizV1Ptr KeloQuizV1::quiz()
{
    return std::make_shared<KeloQuizV1>();
}

KeloQuizV1Ptr KeloQuizV1::quizFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto quiz = KeloQuizV1::quiz();
    quiz->m_name = d->value(keyFromConstant(kQuizName)).toString();
    quiz->m_courseId = RecordConventions::readIdentifier(d->value(keyFromConstant(kQuizCourseId)));
    // Without the key the date reader is not called and the optional stays empty, which keeps "no
    // start date" distinct from a date.
    if (d->contains(keyFromConstant(kQuizStartDate)))
        quiz->m_startDate
            = RecordConventions::readWholeSecondsDate(d->value(keyFromConstant(kQuizStartDate)));
    if (d->contains(keyFromConstant(kQuizEndDate)))
        quiz->m_endDate = RecordConventions::readWholeSecondsDate(d->value(keyFromConstant(kQuizEndDate)));
    quiz->m_numberOfQuestions = d->value(keyFromConstant(kQuizNumberOfQuestions)).toInt64();
    // The node itself; it stays absent when the key is.
    quiz->m_pointsPerQuestion = d->value(keyFromConstant(kQuizPointsPerQuestion));
    quiz->m_defaultQuestionType = d->value(keyFromConstant(kQuizDefaultQuestionType)).toInt64();
    quiz->m_utcOffset = d->value(keyFromConstant(kQuizUtcOffset)).toString();
    return quiz;
}
