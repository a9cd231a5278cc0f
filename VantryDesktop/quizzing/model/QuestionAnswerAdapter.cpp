#include "quizzing/model/QuestionAnswerAdapter.h"

#include "records/AnswerScoring.h"

namespace {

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
            dictionary->insert(key, 0.0f);
    }
}

} // namespace

QuestionAnswerAdapterPtr QuestionAnswerAdapter::adapter()
{
    return std::make_shared<QuestionAnswerAdapter>();
}

QuestionAnswerAdapterPtr QuestionAnswerAdapter::adapterWithQuestion(const KeloQuestionV5Ptr &question)
{
    QuestionAnswerAdapterPtr adapter = QuestionAnswerAdapter::adapter();
    adapter->setQuestion(question);
    if (!question)
        return adapter;
    if (const AnswerScoringListPtr scoring = question->answerScoring())
        for (const AnswerScoringPtr &entry : *scoring)
            if (entry)
                adapter->m_scores->insert(entry->answerKey(), float(entry->answerScore().toDouble()));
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
    if (isMultipleChoice(m_question))
        fillChoices(m_scores);
}
