/*
 * Builds a quiz session in memory, so tests can fill a model without a service reply. Session
 * information wraps a session and a list of multiple-choice questions, numbered from 1 in list
 * order. Identifiers depend on the number alone, so a test can rebuild a question to learn its id.
 */
#pragma once
// Quiz questions and session information built in code for the quizzing model's tests.

#include "records/KeloQuestionListV5.h"
#include "records/KeloQuestionV5.h"
#include "records/KeloSessionInfoV2.h"
#include "records/KeloSessionV2.h"

#include <QString>
#include <QStringList>

#include <vector>

// A multiple-choice question numbered n (1-based) with a fixed identifier.
inline KeloQuestionV5Ptr quizQuestion(int number, const QStringList &correct = {})
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    // The number is padded with zeros to the twelve digits of the last group: question 3 ends in
    // 000000000003.
    q->setIdentifier(VantryID::identifierFromString(
        QStringLiteral("30000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))));
    q->setQuestionNumber(uint64_t(number));
    q->setQuestionType(kQuestionTypeMulti);
    const JsonListPtr list = JsonList::create();
    for (const QString &answer : correct)
        list->append(answer);
    q->setCorrectAnswerData(list);
    return q;
}

inline KeloSessionInfoV2Ptr quizSessionInfo(int questionCount, double pointsPerQuestion = 2.0)
{
    std::vector<KeloQuestionV5Ptr> questions;
    for (int i = 1; i <= questionCount; ++i)
        questions.push_back(quizQuestion(i));
    KeloSessionV2Ptr session = KeloSessionV2::session();
    session->setSessionName(QStringLiteral("Quiz 3"));
    session->setQuestionCount(uint64_t(questionCount));
    session->setDefaultPointsPerQuestion(pointsPerQuestion);
    session->setDefaultQuestionType(1);
    KeloQuestionListV5Ptr list = KeloQuestionListV5::questionList();
    list->setQuestions(questions);
    KeloSessionInfoV2Ptr info = KeloSessionInfoV2::sessionInfo();
    info->setSession(session);
    info->setQuestionList(list);
    return info;
}

// A null list gives an empty result, so a comparison with the expected texts fails instead of
// crashing.
inline QStringList texts(const JsonListPtr &list)
{
    QStringList out;
    if (list)
        for (const JsonValue &v : *list)
            out.append(v.toString());
    return out;
}
