#pragma once
// One quiz question with what the answers-and-results window shows of it: the answer counts by
// bucket label, the correct answers and the points of each answer.
//
// The correct answers are the question's own list (one object shared by question and adapter),
// so a mark made through either is seen by both. A question without a list is given an empty one
// first: a mark on it must not be lost while its score still goes out.

#include "core/JsonValue.h"
#include "records/KeloQuestionV5.h"

#include <memory>

class QuestionAnswerAdapter;
using QuestionAnswerAdapterPtr = std::shared_ptr<QuestionAnswerAdapter>;

class QuestionAnswerAdapter {
public:
    // Empty answers and scores, no question.
    static QuestionAnswerAdapterPtr adapter();
    // For the question, sharing its correct-answer list, with the answers of its buckets and the
    // points of its answer scoring, both normalised; a correct choice without points of its own is worth the
    // quiz's points per question.
    static QuestionAnswerAdapterPtr adapterWithQuestion(
        const KeloQuestionV5Ptr &question, double pointsPerQuestion);

    KeloQuestionV5Ptr question() const { return m_question; }
    // Takes the question's correct-answer list (giving it one when it has none).
    void setQuestion(const KeloQuestionV5Ptr &question);
    // Bucket label to count, as the service sends it.
    JsonDictPtr answers() const { return m_answers; }
    void setAnswers(const JsonDictPtr &answers) { m_answers = answers ? answers : JsonDict::create(); }
    // Answers from a bucket dictionary ({key: {"bucketLabel", "countValue"}}), then normalised.
    void setAnswersFromBuckets(const JsonDictPtr &buckets);
    JsonListPtr correctAnswers() const { return m_correctAnswers; }
    // The list becomes the question's too, so both stay one object.
    void setCorrectAnswers(const JsonListPtr &correctAnswers);
    // Answer key to points (a number).
    JsonDictPtr scores() const { return m_scores; }
    void setScores(const JsonDictPtr &scores) { m_scores = scores ? scores : JsonDict::create(); }

    // A multiple-choice question gets "a" to "e", 0.0 for those missing; other types are left as
    // they are.
    void normalizeAnswers();
    // The same for the points, but a correct choice missing is worth the points per question.
    void normalizeScores();

private:
    KeloQuestionV5Ptr m_question;
    JsonDictPtr m_answers = JsonDict::create();
    JsonListPtr m_correctAnswers = JsonList::create();
    JsonDictPtr m_scores = JsonDict::create();
    double m_pointsPerQuestion = 0.0;
};
