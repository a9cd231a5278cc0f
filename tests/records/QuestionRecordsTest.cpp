/*
 * Checks how questions and question lists are read from JSON and how a grade update is written to
 * it. Reading lower-cases bucket labels, correct answers and scoring keys, and gives a correct
 * answer without a matching bucket a new one with count zero. The tests also pin down ownership:
 * the bucket dictionary and attachments are copies, the correct answers of a read question are the
 * received list, and a grade update holds a list of its own. Written bodies are compared as whole
 * JSON texts, so member order counts.
 */
#include "core/VantryJSON.h"
#include "records/AnswerScoring.h"
#include "records/KeloQuestionListV5.h"
#include "records/KeloQuestionV5.h"
#include "records/QuestionGradeUpdateRequest.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

constexpr char kId[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

// The labels of a question's buckets, by bucket key.
QMap<QString, QString> labelsByKey(const JsonDictPtr &buckets)
{
    // A QMap sorts by key, so the tests can look up labels without depending on the dictionary's
    // own order.
    QMap<QString, QString> labels;
    for (const auto &[key, bucket] : *buckets)
        labels.insert(key, bucket.toDictionary()->value(kBucketLabelKey).toString());
    return labels;
}

} // namespace

// The parameter is the question type; GetParam() puts it into the JSON, so the same expectations
// run once for each listed type.
class QuestionNormalisation : public ::testing::TestWithParam<int> { };

// Every question type is normalised alike: the grade update lower-cases the correct answers of
// every type, so the labels and answers the results compare must be lower case for all of them.
TEST_P(QuestionNormalisation, LowerCasesLabelsAnswersAndScoringKeysAndAddsZeroBuckets)
{
    const JsonValue tree = VantryJSON::loadFromJSON(QStringLiteral(R"({
        "questionType": %1,
        "questionAnswerBuckets": {
            "k1": {"bucketLabel": "Paris", "countValue": 3},
            "k2": {"bucketLabel": "B", "countValue": 1}},
        "correctAnswerData": ["PARIS", "C"],
        "answerScoring": [{"answerKey": "A", "answerScore": 2}, {"answerKey": "Other", "answerScore": 0.5}]
    })")
                                                        .arg(GetParam()));
    // Taken before the question is read, to show afterwards which received containers were changed
    // and which were copied.
    const JsonDictPtr received = tree.toDictionary();
    const KeloQuestionV5Ptr q = KeloQuestionV5::questionFromDictionary(tree);

    EXPECT_EQ(q->questionType(), GetParam());
    const JsonListPtr correct = q->correctAnswerData();
    ASSERT_TRUE(correct);
    EXPECT_EQ(correct.get(), received->value("correctAnswerData").toList().get())
        << "the received list itself";
    // Since this is the received list, the lower-casing has changed the caller's tree too.
    EXPECT_EQ(VantryJSON::toJSON(correct), R"(["paris","c"])");

    const QMap<QString, QString> labels = labelsByKey(q->questionAnswerBuckets());
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels.value("k1"), "paris");
    EXPECT_EQ(labels.value("k2"), "b");
    // PARIS matches the bucket k1 once both are lower case, but C has no bucket, so one is added
    // and 2 becomes 3. Its key is generated, so it is found as the one that is neither k1 nor k2.
    QString added;
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        if (it.key() != "k1" && it.key() != "k2")
            added = it.key();
    }
    // The key has the 36-character text form of a UUID, 32 hex digits and 4 hyphens, and must
    // parse as an id.
    EXPECT_EQ(added.size(), 36);
    EXPECT_TRUE(VantryID::identifierFromString(added)) << qPrintable(added);
    const JsonDictPtr zero = q->questionAnswerBuckets()->value(added).toDictionary();
    EXPECT_EQ(zero->value(kBucketLabelKey), JsonValue("c"));
    EXPECT_EQ(zero->value(kBucketCountValueKey), JsonValue(0));
    EXPECT_EQ(received->value("questionAnswerBuckets").toDictionary()->size(), 2)
        << "the bucket dictionary is a copy";

    ASSERT_TRUE(q->answerScoring());
    ASSERT_EQ(q->answerScoring()->size(), 2u);
    // Scoring keys are lower-cased like the labels and answers; the scores keep their values,
    // whole or fractional.
    EXPECT_EQ(q->answerScoring()->at(0)->answerKey(), "a");
    EXPECT_EQ(q->answerScoring()->at(0)->answerScore(), JsonValue(2));
    EXPECT_EQ(q->answerScoring()->at(1)->answerKey(), "other");
    EXPECT_EQ(q->answerScoring()->at(1)->answerScore(), JsonValue(0.5));
}

// A new question type is covered by the test above once it is listed here.
INSTANTIATE_TEST_SUITE_P(EveryType, QuestionNormalisation,
    ::testing::Values(
        kQuestionTypeMulti, kQuestionTypeNumer, kQuestionTypeShort, kQuestionTypeLong, kQuestionTypeTarget));

// An empty dictionary still gives usable containers for buckets and target data, while ids,
// scoring, attachments and the end date are missing.
TEST(KeloQuestionV5, ReadFromEmptyDictionary)
{
    const KeloQuestionV5Ptr q = KeloQuestionV5::questionFromDictionary(JsonDict::create());
    EXPECT_EQ(q->questionType(), kQuestionTypeMulti);
    EXPECT_FALSE(q->correctAnswerData()) << "the untested key replaces the default empty list";
    ASSERT_TRUE(q->questionAnswerBuckets());
    EXPECT_TRUE(q->questionAnswerBuckets()->isEmpty());
    // Null and empty strings are different in Qt: the feedback default is an empty string, whereas
    // the absent image address gives a null one.
    EXPECT_FALSE(q->instructorFeedback().isNull());
    EXPECT_TRUE(q->instructorFeedback().isEmpty());
    ASSERT_TRUE(q->targetData());
    EXPECT_TRUE(q->targetData()->correctLocations().empty());
    EXPECT_TRUE(q->targetData()->gradedAnswers().empty());
    ASSERT_TRUE(q->dateAdded());
    EXPECT_EQ(q->dateAdded()->timeIntervalSince1970(), 0);
    EXPECT_FALSE(q->endDate());
    EXPECT_FALSE(q->identifier());
    EXPECT_FALSE(q->sessionId());
    EXPECT_FALSE(q->answerScoring());
    EXPECT_FALSE(q->attachments());
    EXPECT_TRUE(q->imageURL().isNull());

    // A new question differs from one read from {} in the untested keys only.
    const KeloQuestionV5Ptr fresh = KeloQuestionV5::question();
    ASSERT_TRUE(fresh->correctAnswerData());
    EXPECT_TRUE(fresh->correctAnswerData()->isEmpty());
    EXPECT_FALSE(fresh->dateAdded());
    EXPECT_EQ(fresh->questionType(), kQuestionTypeMulti);
}

TEST(KeloQuestionV5, ReadsEveryField)
{
    const JsonValue tree = VantryJSON::loadFromJSON(QStringLiteral(R"({
        "id": "%1", "sessionId": "%1", "dateAdded": 1500, "endDate": 2999,
        "correctAnswerData": [], "correctAnswerOther": true,
        "targetData": {"correctLocations": [{"geometry": {"className": "KELO_Polygon",
                                               "coordinates": [{"index": 3, "x": 0.25, "y": 0.5}]}}]},
        "attachments": [{"id": "x"}], "questionNumber": 7, "questionType": 2,
        "answerLengthLimit": 140, "answerSignificant": 8,
        "imageURL": "https://host/i.jpg", "thumbSmallURL": "s", "thumbLargeURL": "l",
        "hasThumbnails": 1, "screenshotViewable": true, "resultsViewable": true,
        "maxPointsPossible": 2.5, "instructorFeedback": "Well done"
    })")
                                                        .arg(QLatin1String(kId)));
    const KeloQuestionV5Ptr q = KeloQuestionV5::questionFromDictionary(tree);
    EXPECT_EQ(q->identifier()->description(), kId);
    EXPECT_EQ(q->sessionId()->description(), kId);
    // 1500 and 2999 milliseconds are cut to whole seconds, giving 1 and 2.
    EXPECT_EQ(q->dateAdded()->timeIntervalSince1970(), 1);
    EXPECT_EQ(q->endDate()->timeIntervalSince1970(), 2);
    EXPECT_TRUE(q->correctAnswerOther());
    ASSERT_EQ(q->targetData()->correctLocations().size(), 1u);
    const GeometryV1Ptr geometry = q->targetData()->correctLocations()[0]->geometry();
    EXPECT_EQ(geometry->className(), "KELO_Polygon");
    ASSERT_EQ(geometry->coordinates().size(), 1u);
    EXPECT_EQ(geometry->coordinates()[0]->index(), 3);
    // 0.5 here and 2.5 below are exact in single precision, so these equalities do not depend on
    // the width of the getter's type.
    EXPECT_EQ(geometry->coordinates()[0]->y(), 0.5f);
    ASSERT_TRUE(q->attachments());
    EXPECT_NE(q->attachments().get(), tree.toDictionary()->value("attachments").toList().get()) << "a copy";
    EXPECT_EQ(q->attachments()->size(), 1);
    EXPECT_EQ(q->questionNumber(), 7u);
    // The JSON holds 2, 140 and 8, so this and the next two checks also tie the named constants to
    // those numbers.
    EXPECT_EQ(q->questionType(), kQuestionTypeNumer);
    EXPECT_EQ(q->answerLengthLimit(), kAnswerLengthLimitWeb);
    EXPECT_EQ(q->answerSignificant(), kDefaultSignificantDigitsToDisplay);
    EXPECT_EQ(q->imageURL(), "https://host/i.jpg");
    EXPECT_EQ(q->thumbSmallURL(), "s");
    EXPECT_EQ(q->thumbLargeURL(), "l");
    // The JSON has the number 1 here, not true, and it must still read as true.
    EXPECT_TRUE(q->hasThumbnails());
    EXPECT_TRUE(q->screenshotViewable());
    EXPECT_TRUE(q->resultsViewable());
    EXPECT_EQ(q->maxPointsPossible(), 2.5f);
    EXPECT_EQ(q->instructorFeedback(), "Well done");
}

// Counts the buckets after reading. With no buckets given, answers c and d add two; E and e add
// one, since both are looked up as e.
TEST(KeloQuestionV5, ZeroBuckets)
{
    struct Case {
        const char *name;
        const char *json;
        int buckets;
    } cases[] = {
        // Label and answer differ only in case: both are lower-cased, so they match.
        { "matching short answer",
            R"({"questionType": 3, "questionAnswerBuckets": {"k": {"bucketLabel": "Paris", "countValue": 1}},
              "correctAnswerData": ["Paris"]})",
            1 },
        { "two answers nobody chose", R"({"correctAnswerData": ["c", "d"]})", 2 },
        // The second answer finds the bucket that the first one added.
        { "one answer twice", R"({"correctAnswerData": ["E", "e"]})", 1 },
        { "no correct answers", R"({"questionAnswerBuckets": {"k": {"bucketLabel": "a", "countValue": 1}}})",
            1 },
    };
    for (const Case &c : cases) {
        const KeloQuestionV5Ptr q = KeloQuestionV5::questionFromDictionary(VantryJSON::loadFromJSON(c.json));
        EXPECT_EQ(q->questionAnswerBuckets()->size(), c.buckets) << c.name;
        QSet<QString> keys;
        for (const QString &key : q->questionAnswerBuckets()->keys())
            keys.insert(key);
        EXPECT_EQ(keys.size(), c.buckets) << c.name << ": added buckets have keys of their own";
    }
}

TEST(KeloQuestionV5, SettingBucketsKeepsACopy)
{
    const KeloQuestionV5Ptr q = KeloQuestionV5::question();
    const JsonDictPtr buckets = JsonDict::create({ { "k", JsonDict::create({ { kBucketLabelKey, "a" } }) } });
    q->setQuestionAnswerBuckets(buckets);
    // Added to the caller's dictionary after the call: had the question kept the same object, its
    // size would now be 2.
    buckets->insert("other", 1);
    EXPECT_EQ(q->questionAnswerBuckets()->size(), 1);
    EXPECT_NE(q->questionAnswerBuckets().get(), buckets.get());
}

TEST(KeloQuestionListV5, ReadsEachElementInOrder)
{
    const KeloQuestionListV5Ptr list = KeloQuestionListV5::questionListFromArray(
        VantryJSON::loadFromJSON(R"([{"questionNumber": 1}, {"questionNumber": 2}, {"questionNumber": 3}])"));
    ASSERT_EQ(list->questions().size(), 3u);
    // Question numbers start at 1 and positions at 0, so element i must hold i + 1; this shows
    // that the order is kept.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list->questions()[i]->questionNumber(), i + 1);
    EXPECT_TRUE(KeloQuestionListV5::questionList()->questions().empty());
}

// Null and empty are different for the answers: null leaves correctAnswerData out, while an empty
// list is written as []. For the scores both give an empty answerScoring.
TEST(QuestionGradeUpdateRequest, WritesTheBody)
{
    struct Case {
        const char *name;
        JsonListPtr correct;
        bool other;
        JsonDictPtr scores;
        const char *body;
    } cases[] = {
        { "answers lower-cased, score keys keep their case", JsonList::create({ "B", "Other" }), false,
            JsonDict::create({ { "A", 2 } }),
            R"({"correctAnswerData":["b","other"],"correctAnswerOther":false,"answerScoring":[{"answerKey":"A","answerScore":2}]})" },
        { "no answers, no scores", nullptr, true, nullptr,
            R"({"correctAnswerOther":true,"answerScoring":[]})" },
        { "an empty answer list is still written", JsonList::create(), false, JsonDict::create(),
            R"({"correctAnswerData":[],"correctAnswerOther":false,"answerScoring":[]})" },
    };
    for (const Case &c : cases) {
        const QuestionGradeUpdateRequest request(c.correct, c.other, c.scores);
        EXPECT_EQ(VantryJSON::toJSON(request.toDictionary()), QString::fromUtf8(c.body)) << c.name;
    }
}

TEST(QuestionGradeUpdateRequest, KeepsANewListAndLeavesTheCallersAlone)
{
    const JsonListPtr given = JsonList::create({ "B" });
    const QuestionGradeUpdateRequest request(given, false, nullptr);
    // The lower-casing works on a new list: the caller's element stays B while the request holds
    // b. Reading a question, by contrast, changes the received list in place.
    EXPECT_NE(request.correctAnswerData().get(), given.get());
    EXPECT_EQ(given->at(0), JsonValue("B"));
    EXPECT_EQ(request.correctAnswerData()->at(0), JsonValue("b"));
}

// A default-made object has neither key nor score, so its dictionary is empty; no null members are
// written.
TEST(AnswerScoring, LeavesOutMissingMembers)
{
    EXPECT_EQ(
        VantryJSON::toJSON(AnswerScoring("a", 1.5).toDictionary()), R"({"answerKey":"a","answerScore":1.5})");
    EXPECT_EQ(VantryJSON::toJSON(AnswerScoring().toDictionary()), "{}");
}
