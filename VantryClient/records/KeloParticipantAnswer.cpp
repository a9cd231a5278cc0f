/*
 * Reads one participant's answer to a question from the service's JSON. Most fields are assigned
 * without a test, two are left as answer() made them when their value is missing, and the graded
 * flag is worked out from another field.
 */
#include "records/KeloParticipantAnswer.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloParticipantAnswerPtr KeloParticipantAnswer::answer()
{
    return std::make_shared<KeloParticipantAnswer>();
}

KeloParticipantAnswerPtr KeloParticipantAnswer::answerFromDictionary(const JsonValue &dictionary)
{
    using RecordConventions::readIdentifier;
    using RecordConventions::readWholeSecondsDate;
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto a = answer();
    a->m_identifier = readIdentifier(d->value(u"id"_s));
    a->m_questionType = d->value(u"questionType"_s).toUInt16();
    // Keeps the list as toList returns it, without the null check the register gets below, so test
    // answerData before using it.
    a->m_answerData = d->value(u"answerData"_s).toList();
    a->m_questionId = readIdentifier(d->value(u"questionId"_s));
    a->m_sessionId = readIdentifier(d->value(u"sessionId"_s));
    a->m_userId = readIdentifier(d->value(u"userId"_s));
    a->m_rawAnswer = d->value(u"rawAnswer"_s).toString();
    a->m_displayAnswer = d->value(u"displayAnswer"_s).toString();
    a->m_evalNumericAnswer = d->value(u"evalNumericAnswer"_s).toDouble();
    a->m_valid = d->value(u"valid"_s).toBool();
    // A missing value leaves the date that answer() set up, whereas answerDate further down is
    // always assigned.
    if (const JsonValue date = d->value(u"dateAdded"_s); !date.isNothing())
        a->m_dateAdded = readWholeSecondsDate(date);
    // Tested first, so that a reply without locations keeps the initial value and is not given a
    // newly read list.
    if (const JsonValue locations = d->value(u"targetAnswerLocations"_s); !locations.isNothing())
        a->m_targetAnswerLocations
            = RecordConventions::readList<PointV1Ptr>(locations, &PointV1::pointFromDictionary);
    a->m_answerDate = readWholeSecondsDate(d->value(u"answerDate"_s));
    a->m_answerDeviceType = d->value(u"answerDeviceType"_s).toString();
    // Element by element into a new list, so a missing register reads as an empty one.
    const JsonListPtr answerRegister = d->value(u"answerRegister"_s).toList();
    // The answer gets a list of its own, so adding to or removing from it leaves the parsed reply
    // as it was.
    a->m_answerRegister = answerRegister ? answerRegister->copy() : JsonList::create();
    a->m_correct = d->value(u"correct"_s).toBool();
    // Not read from the reply but taken from the line before, so the order matters. An answer with
    // "correct" true comes out as graded, and one with false as not graded.
    a->m_graded = a->m_correct;
    return a;
}
