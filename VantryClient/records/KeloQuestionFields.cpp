/*
 * Supplies the steps that fill the shared question fields from a service dictionary, and a helper
 * that completes a bucket table. The three reading steps fill separate members and use none of
 * each other's results. Within them, some keys are assigned in any case, while others are skipped
 * when absent so that the member keeps its value. The helper works only on the table and answers
 * passed to it.
 */
#include "records/KeloQuestionFields.h"

#include "core/RecordConventions.h"

#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Not looked up as they stand: keyFromConstant turns each into the dictionary key, so a changed
// constant changes which key is read.
constexpr char kSelfAnswerScoring[] = "self.answerScoring";
constexpr char kAnswerScoringAnswerKey[] = "answerScoring.answerKey";
constexpr char kAnswerScoreAnswerScore[] = "answerScore.answerScore";

// The keys are built once: questions are read by the hundred.
const QString &answerScoringKey()
{
    // Initialised on the first call, which the language makes thread-safe; the returned reference
    // stays valid until the program shuts down.
    static const QString key = RecordConventions::keyFromConstant(kSelfAnswerScoring);
    return key;
}

const QString &answerKeyKey()
{
    static const QString key = RecordConventions::keyFromConstant(kAnswerScoringAnswerKey);
    return key;
}

const QString &answerScoreKey()
{
    static const QString key = RecordConventions::keyFromConstant(kAnswerScoreAnswerScore);
    return key;
}

} // namespace

void KeloQuestionFields::readIdentity(const JsonDict &d)
{
    using RecordConventions::readIdentifier;
    using RecordConventions::readWholeSecondsDate;
    m_identifier = readIdentifier(d.value(u"id"_s));
    m_sessionId = readIdentifier(d.value(u"sessionId"_s));
    m_dateAdded = readWholeSecondsDate(d.value(u"dateAdded"_s));
    // An absent key leaves a new record without an end date, which is how a running question is
    // told from an ended one.
    if (const JsonValue endDate = d.value(u"endDate"_s); !endDate.isNothing())
        m_endDate = readWholeSecondsDate(endDate);
}

// Has three outcomes: an absent list leaves the member alone (null in a new record), a value that
// is no list gives an empty list, and a real list gives one entry per element.
void KeloQuestionFields::readAnswerScoring(const JsonDict &d, bool lowerCaseKeys)
{
    const JsonValue list = d.value(answerScoringKey());
    if (list.isNothing())
        return;
    m_answerScoring = std::make_shared<std::vector<AnswerScoringPtr>>();
    if (const JsonListPtr elements = list.toList()) {
        m_answerScoring->reserve(std::size_t(elements->size()));
        for (const JsonValue &element : *elements) {
            // An element that is no dictionary is read as an empty one and still adds an entry, so
            // positions match the service's list.
            const JsonDictPtr e = RecordConventions::dictionaryOrEmpty(element);
            const QString key = e->value(answerKeyKey()).toString();
            // With lowerCaseKeys a key "B" is stored as "b", the form of the choice constants;
            // without it "B" stays "B".
            m_answerScoring->push_back(std::make_shared<AnswerScoring>(
                lowerCaseKeys ? key.toLower() : key, e->value(answerScoreKey())));
        }
    }
}

void KeloQuestionFields::readDetails(const JsonDict &d)
{
    m_questionNumber = d.value(u"questionNumber"_s).toUInt64();
    // When absent, a new record keeps its default type 1, multiple choice.
    if (const JsonValue type = d.value(u"questionType"_s); !type.isNothing())
        m_questionType = type.toUInt16();
    // Read as a 16-bit value into the wider field: a value past 65535 wraps.
    if (const JsonValue limit = d.value(u"answerLengthLimit"_s); !limit.isNothing())
        m_answerLengthLimit = limit.toUInt16();
    if (const JsonValue significant = d.value(u"answerSignificant"_s); !significant.isNothing())
        m_answerSignificant = significant.toUInt16();
    // Assigned even when the key is absent, so an earlier address does not survive a second read.
    m_imageURL = d.value(u"imageURL"_s).toString();
    m_thumbSmallURL = d.value(u"thumbSmallURL"_s).toString();
    m_thumbLargeURL = d.value(u"thumbLargeURL"_s).toString();
    m_hasThumbnails = d.value(u"hasThumbnails"_s).toBool();
    m_screenshotViewable = d.value(u"screenshotViewable"_s).toBool();
    m_resultsViewable = d.value(u"resultsViewable"_s).toBool();
    m_maxPointsPossible = d.value(u"maxPointsPossible"_s).toDouble();
    // Skipped when absent, so a new record keeps its empty, non-null text.
    if (const JsonValue feedback = d.value(u"instructorFeedback"_s); !feedback.isNothing())
        m_instructorFeedback = feedback.toString();
}

// Collects the labels in use, then adds what is missing. With buckets labelled "a" and "c" and
// correct answers "a", "b", "b", the first answer is found, the second gets a bucket with count 0,
// and the third finds that new label.
void KeloQuestionFields::addZeroBucketsForCorrectAnswers(JsonDict &buckets, const JsonList &correctAnswers)
{
    const QString labelKey = QString::fromLatin1(kBucketLabelKey);
    // Text labels go into a set so that a long answer list does not rescan every bucket.
    QSet<QString> textLabels;
    // Labels that are not text are compared one by one. Keeping them apart also means the number 5
    // and the text "5" do not match.
    std::vector<JsonValue> otherLabels;
    // Only reads the table; inserting waits until this loop is over, since adding entries during
    // it could upset the iteration.
    for (const auto &[key, bucket] : buckets) {
        if (const JsonDictPtr b = bucket.toDictionary()) {
            const JsonValue label = b->value(labelKey);
            if (label.isString())
                textLabels.insert(label.toString());
            else if (!label.isNothing())
                otherLabels.push_back(label);
        }
    }
    const auto hasBucket = [&](const JsonValue &answer) {
        if (answer.isString())
            return textLabels.contains(answer.toString());
        return std::find(otherLabels.begin(), otherLabels.end(), answer) != otherLabels.end();
    };
    for (const JsonValue &answer : correctAnswers) {
        if (answer.isNothing() || hasBucket(answer))
            continue;
        // The key is random and says nothing about the answer, so a bucket has to be found by its
        // label.
        buckets.insert(VantryID::randomVantryID().description(),
            JsonDict::create({ { labelKey, answer }, { QString::fromLatin1(kBucketCountValueKey), 0 } }));
        // Remembers the new label so that a repeated answer does not get a second bucket.
        if (answer.isString())
            textLabels.insert(answer.toString());
        else
            otherLabels.push_back(answer);
    }
}
