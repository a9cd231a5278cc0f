#include "results/ResponsesAdapter.h"

ResponsesAdapter::ResponsesAdapter(
    const KeloQuestionV5Ptr &question, const KeloScoreSettingsPtr &scoreSettings)
    : m_question(question ? question : KeloQuestionV5::question())
    , m_scoreSettings(scoreSettings ? scoreSettings : KeloScoreSettings::scoreSettings())
{
    m_correctResponses
        = question && question->correctAnswerData() ? question->correctAnswerData() : JsonList::create();
    m_isOtherSelected = question && question->correctAnswerOther();
    normalizeResponses();
    normalizeScores();
}

void ResponsesAdapter::setQuestion(const KeloQuestionV5Ptr &question)
{
    m_question = question;
    normalizeResponses();
    normalizeScores();
    m_isOtherSelected = question && question->correctAnswerOther();
}

void ResponsesAdapter::setScoreSettings(const KeloScoreSettingsPtr &scoreSettings)
{
    m_scoreSettings = scoreSettings;
    normalizeScores();
}

void ResponsesAdapter::setResponses(const JsonDictPtr &responses)
{
    m_responses = responses ? responses : JsonDict::create();
    normalizeResponses();
    normalizeScores();
}

void ResponsesAdapter::setScores(const JsonDictPtr &scores)
{
    m_scores = scores ? scores : JsonDict::create();
    normalizeScores();
}

bool ResponsesAdapter::isGraded() const
{
    return m_isOtherSelected || (m_correctResponses && !m_correctResponses->isEmpty());
}

const QStringList &ResponsesAdapter::choices()
{
    static const QStringList letters { QString::fromLatin1(kVantryChoiceA),
        QString::fromLatin1(kVantryChoiceB), QString::fromLatin1(kVantryChoiceC),
        QString::fromLatin1(kVantryChoiceD), QString::fromLatin1(kVantryChoiceE) };
    return letters;
}

JsonDictPtr ResponsesAdapter::countsFromBuckets(const JsonDictPtr &buckets)
{
    JsonDictPtr counts = JsonDict::create();
    if (!buckets)
        return counts;
    for (const auto &[key, bucket] : *buckets) {
        const JsonDictPtr entry = bucket.toDictionary();
        if (!entry)
            continue;
        const QString label = entry->value(QString::fromLatin1(kBucketLabelKey)).toString();
        // A bucket without a label has no answer to stand for.
        if (label.isNull())
            continue;
        counts->insert(label, entry->value(QString::fromLatin1(kBucketCountValueKey)));
    }
    return counts;
}

void ResponsesAdapter::replaceEmptyingOld(JsonDictPtr &table, const JsonDictPtr &replacement)
{
    if (table && table != replacement)
        table->clear();
    table = replacement;
}

void ResponsesAdapter::normalizeResponses()
{
    if (!m_question)
        return;
    const uint16_t type = m_question->questionType();
    if (type != kQuestionTypeMulti && type != kQuestionTypeNumer && type != kQuestionTypeShort)
        return;
    JsonDictPtr counts = countsFromBuckets(m_question->questionAnswerBuckets());
    if (type == kQuestionTypeMulti) {
        for (const QString &letter : choices())
            if (!counts->contains(letter))
                counts->insert(letter, 0);
    }
    replaceEmptyingOld(m_responses, counts);
}

void ResponsesAdapter::normalizeScores()
{
    if (!m_question || !m_scoreSettings)
        return;
    const uint16_t type = m_question->questionType();
    if (type != kQuestionTypeMulti && type != kQuestionTypeNumer && type != kQuestionTypeShort)
        return;
    const JsonValue pointsResponding = m_scoreSettings->pointsResponding().toDouble();
    const AnswerScoringListPtr scoring = m_question->answerScoring();
    JsonDictPtr scores = JsonDict::create();
    if (type == kQuestionTypeMulti) {
        if (scoring)
            for (const AnswerScoringPtr &item : *scoring)
                if (item && !item->answerKey().isNull())
                    scores->insert(item->answerKey(), item->answerScore());
        for (const QString &letter : choices())
            if (!scores->contains(letter))
                scores->insert(letter, pointsResponding);
    } else {
        for (const QString &answer : m_responses->keys()) {
            JsonValue points = pointsResponding;
            if (scoring)
                for (const AnswerScoringPtr &item : *scoring)
                    if (item && item->answerKey().toLower() == answer.toLower()) {
                        points = item->answerScore();
                        break;
                    }
            scores->insert(answer, points);
        }
    }
    replaceEmptyingOld(m_scores, scores);
}
