/*
 * Holds one participant's answer to one question as a plain record, handed around by shared_ptr.
 * KeloSessionResultsUser gives sessionResultsAnswerFromDictionary to its list reader and keeps the
 * resulting answers. The getters return copies and the setters store what they are given without a
 * check, so a change made through one pointer is seen by every holder of the same record.
 */
#pragma once
// One answer of one participant in a session's results.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Declared ahead of the class so that the pointer alias can be named in the class's own static
// functions.
class KeloSessionResultsAnswer;
using KeloSessionResultsAnswerPtr = std::shared_ptr<KeloSessionResultsAnswer>;

class KeloSessionResultsAnswer {
public:
    static KeloSessionResultsAnswerPtr keloSessionResultsAnswer();
    // The submission date keeps the fraction of a second; the counts read 0 when missing.
    static KeloSessionResultsAnswerPtr sessionResultsAnswerFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> uuid() const { return m_uuid; }
    void setUuid(const std::optional<VantryID> &uuid) { m_uuid = uuid; }
    std::optional<VantryDate> dateSubmitted() const { return m_dateSubmitted; }
    void setDateSubmitted(const std::optional<VantryDate> &dateSubmitted) { m_dateSubmitted = dateSubmitted; }
    std::optional<VantryID> questionId() const { return m_questionId; }
    void setQuestionId(const std::optional<VantryID> &questionId) { m_questionId = questionId; }
    std::optional<int64_t> questionNumber() const { return m_questionNumber; }
    void setQuestionNumber(const std::optional<int64_t> &questionNumber)
    {
        m_questionNumber = questionNumber;
    }
    // A question type.
    std::optional<int64_t> questionType() const { return m_questionType; }
    void setQuestionType(const std::optional<int64_t> &questionType) { m_questionType = questionType; }
    QString rawAnswer() const { return m_rawAnswer; }
    // The raw and the display text are independent: setting one does not rebuild the other, so a
    // caller that changes the answer has to set both.
    void setRawAnswer(const QString &rawAnswer) { m_rawAnswer = rawAnswer; }
    QString displayAnswer() const { return m_displayAnswer; }
    void setDisplayAnswer(const QString &displayAnswer) { m_displayAnswer = displayAnswer; }
    bool valid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    bool correct() const { return m_correct; }
    // Stored on its own: neither valid nor scoring follows when this changes.
    void setCorrect(bool correct) { m_correct = correct; }
    double scoring() const { return m_scoring; }
    void setScoring(double scoring) { m_scoring = scoring; }

private:
    std::optional<VantryID> m_uuid;
    std::optional<VantryDate> m_dateSubmitted;
    std::optional<VantryID> m_questionId;
    // Empty until a value is stored, so check it before dereferencing.
    std::optional<int64_t> m_questionNumber;
    std::optional<int64_t> m_questionType;
    QString m_rawAnswer;
    QString m_displayAnswer;
    bool m_valid = false;
    bool m_correct = false;
    double m_scoring = 0;
};
