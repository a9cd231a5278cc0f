#pragma once
// One row of the multiple-choice bars or the general-answer table: an answer text with how many gave
// it, its share of all answers, its points and whether it is marked correct; or the "Other" row that
// stands for every answer not listed. Computed when made from a responses adapter; setters only store.

#include "results/ResponsesAdapter.h"

#include <QString>

inline constexpr char kOtherResponseText[] = "Other";

class BucketedResponseAdapter {
public:
    // One answer's row; a null text stands for the empty answer.
    BucketedResponseAdapter(const ResponsesAdapter &adapter, const QString &response);
    // The "Other" row: marked correct when every unlisted answer counts as correct; no counts.
    BucketedResponseAdapter(const ResponsesAdapter &adapter, bool isOther);

    QString response() const { return m_response; }
    void setResponse(const QString &response) { m_response = response; }
    bool isCorrect() const { return m_isCorrect; }
    void setIsCorrect(bool isCorrect) { m_isCorrect = isCorrect; }
    bool isOther() const { return m_isOther; }
    void setIsOther(bool isOther) { m_isOther = isOther; }
    qint64 responses() const { return m_responses; }
    void setResponses(qint64 responses) { m_responses = responses; }
    qint64 totalResponses() const { return m_totalResponses; }
    void setTotalResponses(qint64 total) { m_totalResponses = total; }
    // Nothing when the answer has no score.
    JsonValue score() const { return m_score; }
    void setScore(const JsonValue &score) { m_score = score; }
    // The score as a points field shows it: "2.5", "3"; "0" when there is none.
    QString scoreString() const;
    bool isQuestionGraded() const { return m_isQuestionGraded; }
    void setIsQuestionGraded(bool graded) { m_isQuestionGraded = graded; }
    bool isPastSession() const { return m_isPastSession; }
    void setIsPastSession(bool isPastSession) { m_isPastSession = isPastSession; }
    double percentValue() const { return m_percentValue; }
    void setPercentValue(double value) { m_percentValue = value; }
    // "75%", "0%"; empty for the "Other" row.
    QString percentString() const { return m_percentString; }
    void setPercentString(const QString &text) { m_percentString = text; }

private:
    QString m_response;
    bool m_isCorrect = false;
    bool m_isOther = false;
    qint64 m_responses = 0;
    qint64 m_totalResponses = 0;
    JsonValue m_score;
    bool m_isQuestionGraded = false;
    bool m_isPastSession = false;
    double m_percentValue = 0;
    QString m_percentString;
};
