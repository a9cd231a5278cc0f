#include "results/ResponsesAdapter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The number as the JSON writer gives it (the shortest digits that read back as the same value), and how
// many decimals those digits have (1e-07 has 7, 1.5e+20 none); no decimals for a number that is not
// finite.
std::pair<double, std::optional<int>> shortestDecimal(const JsonValue &number)
{
    char buffer[64];
    const auto written
        = std::to_chars(buffer, buffer + sizeof buffer, number.toDouble(), std::chars_format::scientific);
    const std::string_view digits(buffer, written.ptr);
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    const size_t exponentMark = digits.find('e');
    if (exponentMark == std::string_view::npos)
        return { value, std::nullopt };
    size_t exponentStart = exponentMark + 1;
    if (exponentStart < digits.size() && digits[exponentStart] == '+')
        ++exponentStart;
    int exponent = 0;
    std::from_chars(digits.data() + exponentStart, digits.data() + digits.size(), exponent);
    const size_t mark = digits.find('.');
    const int fraction = mark == std::string_view::npos ? 0 : int(exponentMark - mark - 1);
    return { value, std::max(0, fraction - exponent) };
}

} // namespace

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

std::optional<QString> ResponsesAdapter::keyForAnswer(const JsonDictPtr &table, const QString &answer)
{
    if (!table)
        return std::nullopt;
    if (table->contains(answer))
        return answer;
    for (const auto &[key, value] : *table)
        if (key.compare(answer, Qt::CaseInsensitive) == 0)
            return key;
    return std::nullopt;
}

JsonValue ResponsesAdapter::valueForAnswer(const JsonDictPtr &table, const QString &answer)
{
    const std::optional<QString> key = keyForAnswer(table, answer);
    return key ? table->value(*key) : JsonValue();
}

JsonDictPtr ResponsesAdapter::countsFromBuckets(const JsonDictPtr &buckets, bool foldCase)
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
        const JsonValue count = entry->value(QString::fromLatin1(kBucketCountValueKey));
        if (const std::optional<QString> seen = foldCase ? keyForAnswer(counts, label) : std::nullopt) {
            counts->insert(*seen, counts->value(*seen).toInt64() + count.toInt64());
            continue;
        }
        counts->insert(label, count);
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
    // A choice may come labelled in upper case ("A"); it is still that choice and keeps its label.
    JsonDictPtr counts = countsFromBuckets(m_question->questionAnswerBuckets(), type == kQuestionTypeMulti);
    if (type == kQuestionTypeMulti) {
        for (const QString &letter : choices())
            if (!keyForAnswer(counts, letter))
                counts->insert(letter, 0);
    }
    replaceEmptyingOld(m_responses, counts);
}

bool ResponsesAdapter::isCorrectAnswer(const QString &answer) const
{
    if (!m_correctResponses)
        return false;
    for (const JsonValue &correct : *m_correctResponses)
        if (correct.toString().compare(answer, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

JsonValue ResponsesAdapter::gradebookDefaultPoints(const QString &answer) const
{
    // What the gradebook pays an answer that grading set no points for: responding, plus the points for a
    // correct answer when it is one (marked in any case). Showing less would have the next change of
    // another answer's points send it, and take the correct-answer points from every student who gave it.
    if (isCorrectAnswer(answer))
        return pointsSum(m_scoreSettings->pointsCorrectResponse(), m_scoreSettings->pointsResponding());
    return exactPoints(m_scoreSettings->pointsResponding());
}

JsonValue ResponsesAdapter::exactPoints(const JsonValue &points)
{
    return pointsSum(points, JsonValue(int64_t(0)));
}

JsonValue ResponsesAdapter::pointsSum(const JsonValue &first, const JsonValue &second)
{
    double sum = 0;
    int decimals = 0;
    bool plain = true;
    for (const JsonValue *points : { &first, &second }) {
        const auto [value, valueDecimals] = shortestDecimal(*points);
        sum += value;
        if (valueDecimals)
            decimals = std::max(decimals, *valueDecimals);
        else
            plain = false;
    }
    // The sum of two decimals has no more decimals than they have: rounding there takes off what binary
    // addition adds (0.1 + 0.2 is 0.30000000000000004).
    if (!plain || !std::isfinite(sum) || decimals > 12)
        return sum;
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::nearbyint(sum * scale) / scale;
    return std::isfinite(rounded) ? rounded : sum;
}

void ResponsesAdapter::normalizeScores()
{
    if (!m_question || !m_scoreSettings)
        return;
    const uint16_t type = m_question->questionType();
    if (type != kQuestionTypeMulti && type != kQuestionTypeNumer && type != kQuestionTypeShort)
        return;
    const AnswerScoringListPtr scoring = m_question->answerScoring();
    JsonDictPtr scores = JsonDict::create();
    if (type == kQuestionTypeMulti) {
        // The first points of an answer count, whatever the case of its key, as the gradebook reads them; a
        // later entry for the same answer is not sent back to stand beside it.
        if (scoring)
            for (const AnswerScoringPtr &item : *scoring)
                if (item && !item->answerKey().isNull() && !keyForAnswer(scores, item->answerKey()))
                    scores->insert(item->answerKey(), item->answerScore());
        for (const QString &letter : choices())
            if (!keyForAnswer(scores, letter))
                scores->insert(letter, gradebookDefaultPoints(letter));
    } else {
        for (const QString &answer : m_responses->keys()) {
            JsonValue points = gradebookDefaultPoints(answer);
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
