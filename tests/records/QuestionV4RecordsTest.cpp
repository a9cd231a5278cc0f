/*
 * Checks how a question record is read from JSON, both as whole replies whose answers and buckets
 * act on each other and as a table of single fields. Table rows go through `probe`, which runs the
 * reader and turns the getter's result into text, so that absent, empty and zero values stay
 * distinguishable. The whole-reply tests also pin down that the record shares the reply's bucket
 * table instead of copying it, and that a record from the maker starts with other values than one
 * read from a dictionary.
 */
#include "RecordFieldTable.h"

#include "records/KeloQuestionListV4.h"
#include "records/KeloQuestionV4.h"

using namespace RecordFieldTable;

namespace {

// The labels keep the dictionary's own iteration order, so comparing them with a list also checks
// where an added bucket stands. Each bucket must itself be a dictionary, since it is dereferenced
// unchecked.
QStringList labels(const JsonDictPtr &buckets)
{
    QStringList result;
    for (const auto &[key, bucket] : *buckets)
        result << bucket.toDictionary()->value(kBucketLabelKey).toString();
    return result;
}

} // namespace

TEST(KeloQuestionV4, ComparesAnswersWithLabelsInTheirExactCase)
{
    // Only "Paris" has a bucket. As "paris" differs from it in case, it counts as an answer
    // without one, and the reader adds a second bucket for it with count 0.
    const JsonValue tree = parse(R"({
        "questionAnswerBuckets": {"k": {"bucketLabel": "Paris", "countValue": 4}},
        "correctAnswerData": ["Paris", "paris"],
        "answerScoring": [{"answerKey": "Paris", "answerScore": 2}]
    })");
    const JsonDictPtr received = tree.toDictionary()->value("questionAnswerBuckets").toDictionary();
    const KeloQuestionV4Ptr q = KeloQuestionV4::questionFromDictionary(tree);

    EXPECT_EQ(q->questionAnswerBuckets().get(), received.get()) << "the reply's table itself";
    EXPECT_EQ(labels(q->questionAnswerBuckets()), QStringList({ "Paris", "paris" }));
    // The added bucket stands second, after the received one. Its key need only parse as an
    // identifier; the test does not fix which one.
    const QString added = q->questionAnswerBuckets()->keys().at(1);
    EXPECT_TRUE(VantryID::identifierFromString(added)) << qPrintable(added);
    EXPECT_EQ(
        q->questionAnswerBuckets()->value(added).toDictionary()->value(kBucketCountValueKey), JsonValue(0));
    // `written` takes a dictionary, so the list is wrapped under a throwaway key.
    EXPECT_EQ(written(JsonDict::create({ { "a", q->correctAnswerData() } })), R"({"a":["Paris","paris"]})");
    ASSERT_TRUE(q->answerScoring());
    EXPECT_EQ(q->answerScoring()->at(0)->answerKey(), "Paris");
}

TEST(KeloQuestionV4, WithoutBucketsThereIsNoTableAndNoZeroBucket)
{
    // An answer alone does not bring a table into being: the zero bucket is added only where the
    // reply has buckets.
    const KeloQuestionV4Ptr q
        = KeloQuestionV4::questionFromDictionary(parse(R"({"correctAnswerData": ["a"]})"));
    EXPECT_FALSE(q->questionAnswerBuckets());
    ASSERT_TRUE(q->correctAnswerData());
    EXPECT_EQ(q->correctAnswerData()->size(), 1);

    // The maker differs from the reader here: its table exists and is empty, not null.
    const KeloQuestionV4Ptr fresh = KeloQuestionV4::question();
    ASSERT_TRUE(fresh->questionAnswerBuckets());
    EXPECT_TRUE(fresh->questionAnswerBuckets()->isEmpty());
    EXPECT_EQ(show(fresh->instructorFeedback()), R"("")");
    EXPECT_EQ(fresh->questionType(), kQuestionTypeMulti);
}

TEST(KeloQuestionV4, ReadEachFieldAndItsDefault)
{
    const auto question = [](auto getter) { return probe(&KeloQuestionV4::questionFromDictionary, getter); };
    // Wrapping the result in `Text` keeps `show` from putting quotes around it. A null list gives
    // "unset" and an empty one "[]", which the two location rows rely on.
    const auto points = [](const KeloQuestionV4 &q) {
        if (!q.targetAnswerLocations())
            return Text { QStringLiteral("unset") };
        QStringList shown;
        for (const PointV1Ptr &p : *q.targetAnswerLocations())
            shown << QStringLiteral("%1:%2,%3").arg(p->index()).arg(p->x()).arg(p->y());
        return Text { u'[' + shown.join(u' ') + u']' };
    };
    // Dates arrive in milliseconds and show as whole seconds, so 2500 gives 2. Without a value,
    // `dateAdded` falls back to 0 while `endDate` stays unset.
    checkRows({
        { "identifier", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            question(&KeloQuestionV4::identifier), "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3", "unset" },
        { "dateAdded", R"({"dateAdded":1999})", question(&KeloQuestionV4::dateAdded), "1", "0" },
        { "endDate", R"({"endDate":2500})", question(&KeloQuestionV4::endDate), "2", "unset" },
        { "targetAnswerLocations", R"({"targetAnswerLocations":[{"index":2,"x":0.5,"y":0.25}]})",
            question(points), "[2:0.5,0.25]", "unset" },
        { "targetAnswerLocations empty", R"({"targetAnswerLocations":[]})", question(points), "[]", "unset" },
        { "attachmentHidden", R"({"attachmentHidden":true})", question(&KeloQuestionV4::attachmentHidden),
            "true", "false" },
        { "questionType", R"({"questionType":5})", question(&KeloQuestionV4::questionType), "5", "1" },
        { "answerLengthLimit", R"({"answerLengthLimit":140})", question(&KeloQuestionV4::answerLengthLimit),
            "140", "0" },
        { "answerSignificant", R"({"answerSignificant":8})", question(&KeloQuestionV4::answerSignificant),
            "8", "0" },
        { "maxPointsPossible", R"({"maxPointsPossible":2.5})", question(&KeloQuestionV4::maxPointsPossible),
            "2.5", "0" },
        { "instructorFeedback", R"({"instructorFeedback":"Good"})",
            question(&KeloQuestionV4::instructorFeedback), R"("Good")", R"("")" },
        { "resultsViewable", R"({"resultsViewable":1})", question(&KeloQuestionV4::resultsViewable), "true",
            "false" },
        { "correctAnswerData", R"({"correctAnswerData":["B"]})", question(&KeloQuestionV4::correctAnswerData),
            R"(["B"])", "unset" },
    });
}

TEST(KeloQuestionListV4, ReadsEachQuestionInOrder)
{
    const KeloQuestionListV4Ptr list = KeloQuestionListV4::questionListFromArray(
        parse(R"([{"questionNumber": 1}, {"questionNumber": 2}])"));
    // The size is asserted first because the next check reaches for the second element.
    ASSERT_EQ(list->questions()->size(), 2u);
    EXPECT_EQ(list->questions()->at(1)->questionNumber(), 2u);
    ASSERT_TRUE(KeloQuestionListV4::questionList()->questions());
    EXPECT_TRUE(KeloQuestionListV4::questionList()->questions()->empty());
}
