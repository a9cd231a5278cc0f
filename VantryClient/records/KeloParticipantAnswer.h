/*
 * Keeps one answer as plain values behind getters and setters and passes it round by shared
 * pointer, so holders of the same pointer see each other's changes. A record starts from the
 * defaults at the bottom of the class and is filled by setters or from a service dictionary. No
 * setter checks its argument or touches a second field, so keeping related fields in step is up to
 * the caller.
 */
#pragma once
// The service's record of one participant's answer to one question.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"
#include "records/PointV1.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KeloParticipantAnswer;
using KeloParticipantAnswerPtr = std::shared_ptr<KeloParticipantAnswer>;

class KeloParticipantAnswer {
public:
    static KeloParticipantAnswerPtr answer();
    // "correct" sets both `correct` and `graded`.
    static KeloParticipantAnswerPtr answerFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }
    uint16_t questionType() const { return m_questionType; }
    void setQuestionType(uint16_t questionType) { m_questionType = questionType; }
    // Hands out the list pointer, not a copy of the list, so adding to the result changes this
    // record's answer too.
    JsonListPtr answerData() const { return m_answerData; }
    void setAnswerData(const JsonListPtr &answerData) { m_answerData = answerData; }
    std::optional<VantryID> questionId() const { return m_questionId; }
    void setQuestionId(const std::optional<VantryID> &questionId) { m_questionId = questionId; }
    std::optional<VantryID> sessionId() const { return m_sessionId; }
    void setSessionId(const std::optional<VantryID> &sessionId) { m_sessionId = sessionId; }
    std::optional<VantryID> userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    QString rawAnswer() const { return m_rawAnswer; }
    void setRawAnswer(const QString &rawAnswer) { m_rawAnswer = rawAnswer; }
    QString displayAnswer() const { return m_displayAnswer; }
    void setDisplayAnswer(const QString &displayAnswer) { m_displayAnswer = displayAnswer; }
    double evalNumericAnswer() const { return m_evalNumericAnswer; }
    void setEvalNumericAnswer(double evalNumericAnswer) { m_evalNumericAnswer = evalNumericAnswer; }
    bool valid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    std::optional<VantryDate> dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }
    // Refers to the member itself: the reference must not outlive the record, and a later
    // setTargetAnswerLocations changes what it shows.
    const std::vector<PointV1Ptr> &targetAnswerLocations() const { return m_targetAnswerLocations; }
    void setTargetAnswerLocations(const std::vector<PointV1Ptr> &locations)
    {
        m_targetAnswerLocations = locations;
    }
    std::optional<VantryDate> answerDate() const { return m_answerDate; }
    void setAnswerDate(const std::optional<VantryDate> &answerDate) { m_answerDate = answerDate; }
    QString answerDeviceType() const { return m_answerDeviceType; }
    void setAnswerDeviceType(const QString &answerDeviceType) { m_answerDeviceType = answerDeviceType; }
    JsonListPtr answerRegister() const { return m_answerRegister; }
    void setAnswerRegister(const JsonListPtr &answerRegister) { m_answerRegister = answerRegister; }
    bool correct() const { return m_correct; }
    // Leaves graded as it is, unlike reading "correct" from a dictionary; code that marks an
    // answer by hand calls setGraded as well.
    void setCorrect(bool correct) { m_correct = correct; }
    bool graded() const { return m_graded; }
    void setGraded(bool graded) { m_graded = graded; }

private:
    std::optional<VantryID> m_identifier;
    // 0 is none of the question type constants, which run from 1 to 5, so an unset type cannot
    // pass for multiple choice.
    uint16_t m_questionType = 0;
    // Starts as an empty list, so a new record can be filled through answerData() without a null
    // check; setAnswerData can still put a null here.
    JsonListPtr m_answerData = JsonList::create();
    std::optional<VantryID> m_questionId;
    std::optional<VantryID> m_sessionId;
    std::optional<VantryID> m_userId;
    QString m_rawAnswer;
    QString m_displayAnswer;
    // 0 is also a possible numeric answer, so this value alone does not show that a number was
    // given.
    double m_evalNumericAnswer = 0;
    bool m_valid = false;
    std::optional<VantryDate> m_dateAdded;
    std::vector<PointV1Ptr> m_targetAnswerLocations;
    std::optional<VantryDate> m_answerDate;
    QString m_answerDeviceType;
    // Has no starting list, unlike m_answerData, so test the pointer before using it.
    JsonListPtr m_answerRegister;
    bool m_correct = false;
    // Both flags start false, so a false correct means little until graded has been looked at.
    bool m_graded = false;
};
