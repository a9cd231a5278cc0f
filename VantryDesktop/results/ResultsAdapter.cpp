/*
 * Reads the question once, in the constructor, into the number text, type text and graded mark
 * that the getters hand back. Storing another question later leaves these three as they were.
 */
#include "results/ResultsAdapter.h"

#include "records/TargetDataV1.h"

ResultsAdapter::ResultsAdapter(
    const KeloQuestionV5Ptr &question, const QImage &image, const QImage &thumbnailImage)
    : m_question(question ? question : KeloQuestionV5::question())
    , m_image(image)
    , m_thumbnailImage(thumbnailImage)
{
    if (question) {
        const JsonListPtr correct = question->correctAnswerData();
        m_isGraded = question->correctAnswerOther() || (correct && !correct->isEmpty());
    }
    m_questionNumberString
        = QString::fromLatin1(kQuestionNumberFormat).arg(qulonglong(m_question->questionNumber()));
    m_questionTypeString = questionTypeText(m_question->questionType());
    // For a target question this replaces the mark worked out above: it is graded only with a
    // non-empty list of correct regions, so missing target data means not graded, whatever the
    // other correct answers say.
    if (m_question->questionType() == kQuestionTypeTarget) {
        const TargetDataV1Ptr target = m_question->targetData();
        m_isGraded = target && !target->correctLocations().empty();
    }
}

QString ResultsAdapter::questionTypeText(uint16_t questionType)
{
    switch (questionType) {
    case kQuestionTypeMulti:
        return QString::fromLatin1(kQuestionTypeMultipleChoiceText);
    case kQuestionTypeShort:
        return QString::fromLatin1(kQuestionTypeShortAnswerText);
    case kQuestionTypeNumer:
        return QString::fromLatin1(kQuestionTypeNumericText);
    case kQuestionTypeTarget:
        return QString::fromLatin1(kQuestionTypeTargetText);
    default:
        return QString::fromLatin1(kQuestionTypeUnknownText);
    }
}
