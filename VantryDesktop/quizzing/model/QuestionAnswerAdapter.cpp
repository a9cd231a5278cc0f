#include "quizzing/model/QuestionAnswerAdapter.h"

#include "records/AnswerScoring.h"

namespace {

bool isPointsNumber(const JsonValue &points)
{
    const JsonValue::Kind kind = points.kind();
    return kind == JsonValue::Kind::Integer || kind == JsonValue::Kind::Real;
}

bool isMultipleChoice(const KeloQuestionV5Ptr &question)
{
    return question && question->questionType() == kQuestionTypeMulti;
}

void fillChoices(const JsonDictPtr &dictionary)
{
    for (const char *choice :
        { kVantryChoiceA, kVantryChoiceB, kVantryChoiceC, kVantryChoiceD, kVantryChoiceE }) {
        const QString key = QString::fromLatin1(choice);
        if (!dictionary->contains(key))
            dictionary->insert(key, 0.0);
    }
}

} // namespace

QuestionAnswerAdapterPtr QuestionAnswerAdapter::adapter()
{
    return std::make_shared<QuestionAnswerAdapter>();
}

QuestionAnswerAdapterPtr QuestionAnswerAdapter::adapterWithQuestion(
    const KeloQuestionV5Ptr &question, double pointsPerQuestion)
{
    QuestionAnswerAdapterPtr adapter = QuestionAnswerAdapter::adapter();
    adapter->m_pointsPerQuestion = pointsPerQuestion;
    adapter->setQuestion(question);
    if (!question)
        return adapter;
    // A choice's points are read by its lower-case label, and the first entry of an answer counts, as the
    // gradebook reads them: "B" stored by another client is B's points, not a sixth answer.
    const bool choices = isMultipleChoice(question);
    if (const AnswerScoringListPtr scoring = question->answerScoring())
        for (const AnswerScoringPtr &entry : *scoring) {
            if (!entry)
                continue;
            const QString key = choices ? entry->answerKey().toLower() : entry->answerKey();
            if (!adapter->m_scores->contains(key))
                // The points as the service gave them, not narrowed to single precision.
                adapter->m_scores->insert(key,
                    isPointsNumber(entry->answerScore()) ? entry->answerScore()
                                                         : JsonValue(entry->answerScore().toDouble()));
        }
    if (const JsonDictPtr buckets = question->questionAnswerBuckets())
        adapter->setAnswersFromBuckets(buckets);
    else
        adapter->normalizeAnswers();
    adapter->normalizeScores();
    return adapter;
}

void QuestionAnswerAdapter::setQuestion(const KeloQuestionV5Ptr &question)
{
    m_question = question;
    if (!question)
        return;
    if (!question->correctAnswerData())
        question->setCorrectAnswerData(JsonList::create());
    m_correctAnswers = question->correctAnswerData();
}

void QuestionAnswerAdapter::setAnswersFromBuckets(const JsonDictPtr &buckets)
{
    m_answers = JsonDict::create();
    if (buckets)
        for (const QString &key : buckets->keys()) {
            const JsonDictPtr bucket = buckets->value(key).toDictionary();
            if (!bucket)
                continue;
            const QString label = bucket->value(QString::fromLatin1(kBucketLabelKey)).toString();
            if (!label.isNull())
                m_answers->insert(label, bucket->value(QString::fromLatin1(kBucketCountValueKey)));
        }
    normalizeAnswers();
}

void QuestionAnswerAdapter::setCorrectAnswers(const JsonListPtr &correctAnswers)
{
    m_correctAnswers = correctAnswers ? correctAnswers : JsonList::create();
    if (m_question)
        m_question->setCorrectAnswerData(m_correctAnswers);
}

void QuestionAnswerAdapter::normalizeAnswers()
{
    if (isMultipleChoice(m_question))
        fillChoices(m_answers);
}

void QuestionAnswerAdapter::normalizeScores()
{
    if (!isMultipleChoice(m_question))
        return;
    // A choice that grading set no points for is paid as the gradebook pays it: the quiz's points per
    // question when it is correct, nothing otherwise. Shown as 0, a correct one would be sent as 0 with the
    // next change of another choice's points.
    for (const char *choice :
        { kVantryChoiceA, kVantryChoiceB, kVantryChoiceC, kVantryChoiceD, kVantryChoiceE }) {
        const QString key = QString::fromLatin1(choice);
        if (m_scores->contains(key))
            continue;
        bool correct = false;
        for (const JsonValue &answer : *m_correctAnswers)
            correct = correct || answer.toString().compare(key, Qt::CaseInsensitive) == 0;
        m_scores->insert(key, correct ? m_pointsPerQuestion : 0.0);
    }
}
