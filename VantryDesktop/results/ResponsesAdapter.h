#pragma once
// One question's answers as three plain tables keyed by answer text: how many gave each answer,
// which answers are correct and how many points each earns. Computed when made and again by its
// own setters; it never watches the question, so a changed question needs setQuestion() or a new
// adapter.

#include "records/KeloQuestionV5.h"
#include "records/KeloScoreSettings.h"

#include "core/JsonValue.h"

#include <memory>
#include <optional>

class ResponsesAdapter;
using ResponsesAdapterPtr = std::shared_ptr<ResponsesAdapter>;

class ResponsesAdapter {
public:
    // A null question stands for an empty (multiple-choice) one, null settings for the defaults.
    ResponsesAdapter(const KeloQuestionV5Ptr &question, const KeloScoreSettingsPtr &scoreSettings);
    virtual ~ResponsesAdapter() = default;
    ResponsesAdapter(const ResponsesAdapter &) = delete;
    ResponsesAdapter &operator=(const ResponsesAdapter &) = delete;

    KeloQuestionV5Ptr question() const { return m_question; }
    // Counts and scores follow the new question; the correct answers stay the ones held.
    void setQuestion(const KeloQuestionV5Ptr &question);
    KeloScoreSettingsPtr scoreSettings() const { return m_scoreSettings; }
    void setScoreSettings(const KeloScoreSettingsPtr &scoreSettings);

    // Answer text to number of answers.
    JsonDictPtr responses() const { return m_responses; }
    // The given dictionary is emptied and replaced by one counted afresh from the buckets (a
    // question type that counts nothing keeps it as given).
    void setResponses(const JsonDictPtr &responses);
    // The question's own correct-answer list (grading changes it in place), or a new empty one.
    JsonListPtr correctResponses() const { return m_correctResponses; }
    void setCorrectResponses(const JsonListPtr &correctResponses) { m_correctResponses = correctResponses; }
    // Answer text to points: those grading set, else what the gradebook pays the answer (responding, plus
    // the points for a correct answer when it is one).
    JsonDictPtr scores() const { return m_scores; }
    void setScores(const JsonDictPtr &scores);
    // Every answer that is not listed counts as correct.
    bool isOtherSelected() const { return m_isOtherSelected; }
    void setIsOtherSelected(bool isOtherSelected) { m_isOtherSelected = isOtherSelected; }

    bool isGraded() const;

    // The key of a table keyed by answer text (counts, scores, votes) that stands for the answer:
    // the service may label an answer in another case than the one asked for ("A" for "a"), so the
    // exact key comes first, then the first that differs only in case. Nothing when none matches.
    // Points as the decimals they were given in, and the sum of two such, rounded to the decimals they
    // have: 0.1 and 0.2 make 0.3 (not 0.30000000000000004). What is stored and summed is the number the
    // instructor typed or the service sent.
    static JsonValue exactPoints(const JsonValue &points);
    static JsonValue pointsSum(const JsonValue &first, const JsonValue &second);
    static std::optional<QString> keyForAnswer(const JsonDictPtr &table, const QString &answer);
    // The value under that key; nothing when no key stands for the answer.
    static JsonValue valueForAnswer(const JsonDictPtr &table, const QString &answer);

protected:
    void normalizeResponses();
    void normalizeScores();

private:
    // The five multiple-choice answers, in order.
    static const QStringList &choices();
    // Label to count; with foldCase, labels that differ only in case are one answer, counted under
    // the first label seen.
    static JsonDictPtr countsFromBuckets(const JsonDictPtr &buckets, bool foldCase);
    // Whether the answer is one of the correct ones, in any case.
    bool isCorrectAnswer(const QString &answer) const;
    JsonValue gradebookDefaultPoints(const QString &answer) const;
    // Swaps in the new table and empties the old object, which a caller may still hold.
    static void replaceEmptyingOld(JsonDictPtr &table, const JsonDictPtr &replacement);

    KeloQuestionV5Ptr m_question;
    KeloScoreSettingsPtr m_scoreSettings;
    JsonDictPtr m_responses = JsonDict::create();
    JsonListPtr m_correctResponses;
    JsonDictPtr m_scores = JsonDict::create();
    bool m_isOtherSelected = false;
};
