/*
 * Turns a target question's graded answers and scoring entries into vote counts, percentages and
 * points. The constructor does all the counting, then fills the points in layers: defaults from
 * the score settings, entries whose key matches exactly, and last normalizeTargetScores, which
 * matches keys in any case. That last pass depends on the graded flag, so the flag is set just
 * before it. Later changes to the question do not reach the stored counts.
 */
#include "results/TargetResponsesAdapter.h"

#include "results/ResultsPercentFormatter.h"

#include "records/TargetGradedAnswerPointV1.h"

TargetResponsesAdapter::TargetResponsesAdapter(
    const KeloQuestionV5Ptr &question, const KeloScoreSettingsPtr &scoreSettings)
    : ResponsesAdapter(question, scoreSettings)
{
    m_targetData = question ? question->targetData() : nullptr;

    qint64 answers = 0;
    qint64 correct = 0;
    if (m_targetData) {
        answers = qint64(m_targetData->gradedAnswers().size());
        for (const TargetGradedAnswerV1Ptr &answer : m_targetData->gradedAnswers())
            if (answer)
                for (const TargetGradedAnswerPointV1Ptr &point : answer->answerLocations())
                    if (point && point->answerCorrect())
                        ++correct;
    }
    m_correctVotes = correct;
    m_incorrectVotes = answers - correct;
    m_ungradedVotes = answers;
    // With no answers both percentages stay 0 instead of dividing by zero; 3 correct out of 4
    // gives 75 and 25.
    m_correctPercentValue = answers ? double(correct) * 100.0 / double(answers) : 0.0;
    m_incorrectPercentValue = answers ? double(answers - correct) * 100.0 / double(answers) : 0.0;
    m_correctPercentString = ResultsPercentFormatter::stringFromPercent(m_correctPercentValue);
    m_incorrectPercentString = ResultsPercentFormatter::stringFromPercent(m_incorrectPercentValue);

    const KeloScoreSettingsPtr settings = this->scoreSettings();
    const double responding = settings->pointsResponding().toDouble();
    // Added on the points' decimals, as every other window adds them: 0.2 and 0.1 make the 0.3 that is sent.
    m_correctScore = pointsSum(settings->pointsCorrectResponse(), settings->pointsResponding()).toDouble();
    // Without a scoring entry of their own, incorrect and ungraded answers earn just the points
    // for responding.
    m_incorrectScore = responding;
    m_ungradedScore = responding;
    // An entry replaces the default and is not added to it: with 0.5 for responding and 1 for a
    // correct response the default is 1.5, but a "Correct" entry of 2 makes it 2.
    if (const AnswerScoringListPtr scoring = this->question()->answerScoring())
        for (const AnswerScoringPtr &item : *scoring) {
            if (!item)
                continue;
            if (item->answerKey() == QLatin1String(kTargetScoreCorrectKey))
                m_correctScore = item->answerScore().toDouble();
            else if (item->answerKey() == QLatin1String(kTargetScoreIncorrectKey))
                m_incorrectScore = item->answerScore().toDouble();
            else if (item->answerKey() == QLatin1String(kTargetScoreUngradedKey))
                m_ungradedScore = item->answerScore().toDouble();
        }

    m_isTargetQuestionGraded = m_targetData && !m_targetData->correctLocations().empty();
    normalizeTargetScores();
}

void TargetResponsesAdapter::normalizeTargetScores()
{
    const KeloQuestionV5Ptr q = question();
    const KeloScoreSettingsPtr settings = scoreSettings();
    if (!q || !settings || q->questionType() != kQuestionTypeTarget)
        return;
    const AnswerScoringListPtr scoring = q->answerScoring();
    const QString correctKey = QString::fromLatin1(kTargetScoreCorrectKey).toLower();
    const QString incorrectKey = QString::fromLatin1(kTargetScoreIncorrectKey).toLower();
    const QString ungradedKey = QString::fromLatin1(kTargetScoreUngradedKey).toLower();
    // With no correct region only the ungraded points are worked out again, starting from the
    // settings; the correct and incorrect points stay as they were.
    if (!m_isTargetQuestionGraded) {
        m_ungradedScore = settings->pointsResponding().toDouble();
        if (scoring)
            for (const AnswerScoringPtr &item : *scoring)
                if (item && item->answerKey().toLower() == ungradedKey)
                    m_ungradedScore = item->answerScore().toDouble();
        return;
    }
    // Nothing is reset here, so a category without an entry keeps its points; if a key occurs
    // twice, the last entry wins.
    if (scoring)
        for (const AnswerScoringPtr &item : *scoring) {
            if (!item)
                continue;
            const QString key = item->answerKey().toLower();
            if (key == correctKey)
                m_correctScore = item->answerScore().toDouble();
            else if (key == incorrectKey)
                m_incorrectScore = item->answerScore().toDouble();
        }
}
