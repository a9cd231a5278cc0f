#pragma once
// The counts behind a target question's results: how many answers lie in the correct region, how
// many outside it, their percentages as numbers and texts, and the points of each category. Computed
// when made; it never watches the question, so callers make a new one after a grading.

#include "results/ResponsesAdapter.h"

#include "records/TargetDataV1.h"

#include <QString>

class TargetResponsesAdapter;
using TargetResponsesAdapterPtr = std::shared_ptr<TargetResponsesAdapter>;

// The score categories of a target question, as the question's scoring keys name them.
inline constexpr char kTargetScoreCorrectKey[] = "Correct";
inline constexpr char kTargetScoreIncorrectKey[] = "Incorrect";
inline constexpr char kTargetScoreUngradedKey[] = "Ungraded";

class TargetResponsesAdapter : public ResponsesAdapter {
public:
    TargetResponsesAdapter(const KeloQuestionV5Ptr &question, const KeloScoreSettingsPtr &scoreSettings);

    // Re-reads the category points from the question's scoring, whatever the keys' case; which
    // categories count depends on whether a correct region is drawn.
    void normalizeTargetScores();

    TargetDataV1Ptr targetData() const { return m_targetData; }
    void setTargetData(const TargetDataV1Ptr &targetData) { m_targetData = targetData; }
    qint64 correctVotes() const { return m_correctVotes; }
    void setCorrectVotes(qint64 votes) { m_correctVotes = votes; }
    qint64 incorrectVotes() const { return m_incorrectVotes; }
    void setIncorrectVotes(qint64 votes) { m_incorrectVotes = votes; }
    // Every answer, graded or not.
    qint64 ungradedVotes() const { return m_ungradedVotes; }
    void setUngradedVotes(qint64 votes) { m_ungradedVotes = votes; }
    double correctPercentValue() const { return m_correctPercentValue; }
    void setCorrectPercentValue(double value) { m_correctPercentValue = value; }
    double incorrectPercentValue() const { return m_incorrectPercentValue; }
    void setIncorrectPercentValue(double value) { m_incorrectPercentValue = value; }
    QString correctPercentString() const { return m_correctPercentString; }
    void setCorrectPercentString(const QString &text) { m_correctPercentString = text; }
    QString incorrectPercentString() const { return m_incorrectPercentString; }
    void setIncorrectPercentString(const QString &text) { m_incorrectPercentString = text; }
    double correctScore() const { return m_correctScore; }
    void setCorrectScore(double score) { m_correctScore = score; }
    double incorrectScore() const { return m_incorrectScore; }
    void setIncorrectScore(double score) { m_incorrectScore = score; }
    double ungradedScore() const { return m_ungradedScore; }
    void setUngradedScore(double score) { m_ungradedScore = score; }
    // A correct region has been drawn.
    bool isTargetQuestionGraded() const { return m_isTargetQuestionGraded; }
    void setIsTargetQuestionGraded(bool graded) { m_isTargetQuestionGraded = graded; }

private:
    TargetDataV1Ptr m_targetData;
    qint64 m_correctVotes = 0;
    qint64 m_incorrectVotes = 0;
    qint64 m_ungradedVotes = 0;
    double m_correctPercentValue = 0;
    double m_incorrectPercentValue = 0;
    QString m_correctPercentString;
    QString m_incorrectPercentString;
    double m_correctScore = 0;
    double m_incorrectScore = 0;
    double m_ungradedScore = 0;
    bool m_isTargetQuestionGraded = false;
};
