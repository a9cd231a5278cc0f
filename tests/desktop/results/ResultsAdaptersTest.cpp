// The results and responses adapters: answer counts with the five multiple-choice defaults, scores
// from the question's scoring or the points for responding, and the question strip's texts.
#include "ResultsFixtures.h"

#include "results/ResponsesAdapter.h"
#include "results/ResultsAdapter.h"

#include "records/TargetDataV1.h"
#include "records/TargetGradeLocationV1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using results_fixtures::buckets;

namespace {

// Builds a question with the given buckets and points. The scoring entries stay a list in the
// order given, so a test can store two entries for one answer, such as "A" and then "a". Without
// scoring the list is empty, not null.
KeloQuestionV5Ptr question(uint16_t type, const JsonDictPtr &answerBuckets,
    std::initializer_list<std::pair<QString, JsonValue>> scoring = {})
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    q->setQuestionType(type);
    q->setQuestionAnswerBuckets(answerBuckets);
    auto items = std::make_shared<std::vector<AnswerScoringPtr>>();
    for (const auto &[key, score] : scoring)
        items->push_back(std::make_shared<AnswerScoring>(key, score));
    q->setAnswerScoring(items);
    return q;
}

// Sets just the points for responding; a test that needs points for a correct answer adds them to
// the returned settings.
KeloScoreSettingsPtr respondingPoints(double points)
{
    KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();
    settings->setPointsResponding(points);
    return settings;
}

// Turns whole and fractional JSON numbers alike into doubles, so counts and points can be compared
// with a plain map in one check. The map sorts by key, so the table's own order is not tested. The
// table must not be null.
QMap<QString, double> numbers(const JsonDictPtr &table)
{
    QMap<QString, double> result;
    for (const auto &[key, value] : *table)
        result.insert(key, value.toDouble());
    return result;
}

} // namespace

TEST(ResponsesAdapterTest, MultipleChoiceCountsEveryLetterAndScoresDefaultToRespondingPoints)
{
    // Votes exist for a and c, and points of its own for b alone. The missing letters are filled
    // in with zero votes, and the letters without an entry get the 1 point for responding.
    const ResponsesAdapter adapter(
        question(kQuestionTypeMulti, buckets({ { u"a"_s, 3 }, { u"c"_s, 1 } }), { { u"b"_s, 2 } }),
        respondingPoints(1));
    const QMap<QString, double> expectedCounts { { u"a"_s, 3 }, { u"b"_s, 0 }, { u"c"_s, 1 }, { u"d"_s, 0 },
        { u"e"_s, 0 } };
    EXPECT_EQ(numbers(adapter.responses()), expectedCounts);
    // Points are per answer, not multiplied by votes: a has three votes and still shows 1.
    const QMap<QString, double> expectedScores { { u"a"_s, 1 }, { u"b"_s, 2 }, { u"c"_s, 1 }, { u"d"_s, 1 },
        { u"e"_s, 1 } };
    EXPECT_EQ(numbers(adapter.scores()), expectedScores);
}

TEST(ResponsesAdapterTest, ShortAnswersScoreWithoutRegardToCase)
{
    // Points are found whatever the case, but the table keeps the spelling of the bucket: "yes"
    // scores the answer listed as "Yes".
    const ResponsesAdapter adapter(
        question(kQuestionTypeShort, buckets({ { u"Yes"_s, 2 }, { u"no"_s, 1 }, { u"maybe"_s, 4 } }),
            { { u"yes"_s, 3 }, { u"NO"_s, 0 } }),
        respondingPoints(0.5));
    // The stored 0 for "NO" is a real score and must not be taken for a missing one; "maybe" has
    // no entry and falls back to 0.5.
    const QMap<QString, double> expected { { u"Yes"_s, 3 }, { u"no"_s, 0 }, { u"maybe"_s, 0.5 } };
    EXPECT_EQ(numbers(adapter.scores()), expected);
    EXPECT_EQ(adapter.responses()->size(), 3) << "no letter defaults outside multiple choice";
}

TEST(ResponsesAdapterTest, AnAnswerWithoutPointsOfItsOwnShowsWhatTheGradebookPaysIt)
{
    // The gradebook pays an answer grading set no points for responding, plus the correct-answer points when
    // it is correct; the first points stored for an answer count, whatever the case of its key.
    KeloScoreSettingsPtr settings = respondingPoints(1);
    // With 1 point for responding, a correct answer without an entry of its own comes to 1 + 1.5 =
    // 2.5.
    settings->setPointsCorrectResponse(1.5);
    // One question per case: its buckets, the answers marked correct, the points set by hand and
    // the whole score table expected from them.
    struct Case {
        const char *what;
        uint16_t type;
        JsonDictPtr answers;
        QStringList correct;
        std::initializer_list<std::pair<QString, JsonValue>> scoring;
        QMap<QString, double> expected;
    };
    // A stored 0 for the correct b stays 0 instead of becoming 2.5. In the upper-case row the
    // entry "A" takes the place of the letter a, so the table has the key "A" with 3 and no sixth
    // row, and the later 7 is ignored.
    const Case cases[] = {
        { "B correct, nothing set by hand", kQuestionTypeMulti, buckets({ { u"b"_s, 6 } }), { u"b"_s }, {},
            { { u"a"_s, 1 }, { u"b"_s, 2.5 }, { u"c"_s, 1 }, { u"d"_s, 1 }, { u"e"_s, 1 } } },
        { "marked in upper case", kQuestionTypeMulti, buckets({}), { u"B"_s }, {},
            { { u"a"_s, 1 }, { u"b"_s, 2.5 }, { u"c"_s, 1 }, { u"d"_s, 1 }, { u"e"_s, 1 } } },
        { "points set by hand win over the rule", kQuestionTypeMulti, buckets({}), { u"b"_s },
            { { u"b"_s, 0 }, { u"e"_s, 4 } },
            { { u"a"_s, 1 }, { u"b"_s, 0 }, { u"c"_s, 1 }, { u"d"_s, 1 }, { u"e"_s, 4 } } },
        { "an upper-case key is the choice's, its first entry counts", kQuestionTypeMulti, buckets({}), {},
            { { u"A"_s, 3 }, { u"a"_s, 7 } },
            { { u"A"_s, 3 }, { u"b"_s, 1 }, { u"c"_s, 1 }, { u"d"_s, 1 }, { u"e"_s, 1 } } },
        { "a correct short answer in another case", kQuestionTypeShort,
            buckets({ { u"Paris"_s, 2 }, { u"Lyon"_s, 1 } }), { u"paris"_s }, {},
            { { u"Paris"_s, 2.5 }, { u"Lyon"_s, 1 } } },
    };
    for (const Case &c : cases) {
        KeloQuestionV5Ptr q = question(c.type, c.answers, c.scoring);
        // The answers are marked on the question before the adapter is built from it.
        for (const QString &answer : c.correct)
            q->correctAnswerData()->append(answer);
        EXPECT_EQ(numbers(ResponsesAdapter(q, settings).scores()), c.expected) << c.what;
    }
}

// Points are summed at the decimals they were given in, whatever their size or precision: the sum is the
// decimal the instructor would write, never what binary addition leaves (0.30000000000000004).
TEST(ResponsesAdapterTest, PointsAreSummedAtTheDecimalsTheyWereGivenIn)
{
    // The expected sum is written as a decimal literal, so it is the double nearest to the decimal
    // an instructor would write.
    struct Case {
        const char *what;
        JsonValue first;
        JsonValue second;
        double expected;
    };
    // The cases mix integer with floating values and very different sizes. A fixed number of
    // decimals would lose the 1e-7, and 1e300 does not fit a 64-bit integer, so scaling to whole
    // numbers cannot serve them all.
    const Case cases[] = {
        { "double precision tenths", JsonValue(0.1), JsonValue(0.2), 0.3 },
        { "the field's limit twice", JsonValue(999.99), JsonValue(999.99), 1999.98 },
        { "a whole number and a decimal", JsonValue(int64_t(2)), JsonValue(0.1), 2.1 },
        { "a ten-millionth", JsonValue(1e-7), JsonValue(0.1), 0.1000001 },
        { "a hundred-thousandth", JsonValue(1e-5), JsonValue(0.2), 0.20001 },
        { "negative points", JsonValue(-0.1), JsonValue(0.3), 0.2 },
        { "huge points", JsonValue(1e300), JsonValue(1e300), 2e300 },
    };
    // Compares with EXPECT_EQ because the last bit is the point here; EXPECT_DOUBLE_EQ would let
    // 0.30000000000000004 pass for 0.3.
    for (const Case &c : cases)
        EXPECT_EQ(ResponsesAdapter::pointsSum(c.first, c.second).toDouble(), c.expected) << c.what;
    // A single value, with nothing added, must come back as the same double.
    EXPECT_EQ(ResponsesAdapter::exactPoints(JsonValue(0.1)).toDouble(), 0.1);
    EXPECT_EQ(ResponsesAdapter::exactPoints(JsonValue(1e-7)).toDouble(), 1e-7);
    // Minus zero compares equal to zero, so the sign bit has to be looked at.
    EXPECT_FALSE(std::signbit(ResponsesAdapter::exactPoints(JsonValue(-0.0)).toDouble())) << "no minus zero";
    // Infinity and NaN have no decimal form; they must come through the sum as they would in plain
    // addition.
    const double infinite = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ResponsesAdapter::pointsSum(JsonValue(infinite), JsonValue(1.0)).toDouble(), infinite);
    // NaN is unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(
        ResponsesAdapter::pointsSum(JsonValue(std::numeric_limits<double>::quiet_NaN()), JsonValue(1.0))
            .toDouble()));
}

TEST(ResponsesAdapterTest, NumericWithoutScoringGivesEveryAnswerTheRespondingPoints)
{
    // The answers keep their text as key, and both get 2 points although their votes differ. No
    // letters are added.
    const ResponsesAdapter adapter(
        question(kQuestionTypeNumer, buckets({ { u"3.14"_s, 2 }, { u"42"_s, 1 } })), respondingPoints(2));
    const QMap<QString, double> expected { { u"3.14"_s, 2 }, { u"42"_s, 2 } };
    EXPECT_EQ(numbers(adapter.scores()), expected);
}

TEST(ResponsesAdapterTest, OtherTypesCountAndScoreNothing)
{
    // The 9 stands for a type outside the known ones. The bucket "x" must not show up in either
    // table, and the missing score settings must do no harm.
    for (uint16_t type : { kQuestionTypeLong, kQuestionTypeTarget, uint16_t(9) }) {
        const ResponsesAdapter adapter(question(type, buckets({ { u"x"_s, 1 } })), nullptr);
        EXPECT_TRUE(adapter.responses()->isEmpty()) << type;
        EXPECT_TRUE(adapter.scores()->isEmpty()) << type;
    }
}

TEST(ResponsesAdapterTest, SetResponsesRecountsFromTheBucketsAndEmptiesTheCallersDictionary)
{
    // The setter does not take over what it is given: the counts come from the question's buckets
    // again, so a stays at 3 and z never appears. The caller's dictionary is emptied on the way,
    // so its content must not be needed afterwards.
    ResponsesAdapter adapter(question(kQuestionTypeMulti, buckets({ { u"a"_s, 3 } })), nullptr);
    JsonDictPtr callers = JsonDict::create({ { u"z"_s, 9 } });
    adapter.setResponses(callers);
    EXPECT_TRUE(callers->isEmpty());
    EXPECT_EQ(adapter.responses()->value(u"a"_s).toInt64(), 3);
    EXPECT_FALSE(adapter.responses()->contains(u"z"_s));
}

TEST(ResponsesAdapterTest, CorrectAnswersAreTheQuestionsOwnListAndOtherCountsAsGraded)
{
    // The adapter is built before the answer is marked, so the later check shows that it reads the
    // question's list at the time of the call rather than a copy from construction.
    KeloQuestionV5Ptr q = question(kQuestionTypeShort, buckets({}));
    const ResponsesAdapter adapter(q, nullptr);
    EXPECT_FALSE(adapter.isGraded());
    q->correctAnswerData()->append(u"yes"_s);
    EXPECT_EQ(adapter.correctResponses(), q->correctAnswerData());
    EXPECT_TRUE(adapter.isGraded()) << "grading changes the shared list in place";

    // The list of correct answers stays empty here, so the flag for "Other" alone must make both
    // adapters report a graded question.
    KeloQuestionV5Ptr other = question(kQuestionTypeShort, buckets({}));
    other->setCorrectAnswerOther(true);
    EXPECT_TRUE(ResponsesAdapter(other, nullptr).isGraded());
    EXPECT_TRUE(ResultsAdapter(other, {}, {}).isGraded());
}

TEST(ResponsesAdapterTest, NullQuestionAndSettingsGiveAnEmptyMultipleChoiceQuestion)
{
    // Null arguments are replaced by a default question and default settings, so callers can use
    // both without a check. The default type is multiple choice, hence five letters, each worth 0
    // points.
    const ResponsesAdapter adapter(nullptr, nullptr);
    ASSERT_TRUE(adapter.question());
    ASSERT_TRUE(adapter.scoreSettings());
    EXPECT_EQ(adapter.responses()->size(), 5);
    EXPECT_EQ(adapter.scores()->value(u"e"_s).toDouble(), 0.0);
    EXPECT_FALSE(adapter.isGraded());
}

TEST(ResultsAdapterTest, NilQuestionGivesQuestionZeroMultipleChoiceUngraded)
{
    const ResultsAdapter adapter(nullptr, {}, {});
    EXPECT_EQ(adapter.questionNumberString(), u"Question 0"_s);
    EXPECT_EQ(adapter.questionTypeString(), u"Multiple Choice"_s);
    EXPECT_FALSE(adapter.isGraded());
    ASSERT_TRUE(adapter.question());
}

TEST(ResultsAdapterTest, TypeTexts)
{
    // The long type has no text of its own and reads the same as the unlisted 77.
    const std::pair<uint16_t, QString> cases[]
        = { { kQuestionTypeMulti, u"Multiple Choice"_s }, { kQuestionTypeNumer, u"Numeric"_s },
              { kQuestionTypeShort, u"Short Answer"_s }, { kQuestionTypeLong, u"Unknown Question Type"_s },
              { kQuestionTypeTarget, u"Target"_s }, { 77, u"Unknown Question Type"_s } };
    for (const auto &[type, text] : cases) {
        KeloQuestionV5Ptr q = question(type, buckets({}));
        q->setQuestionNumber(12);
        const ResultsAdapter adapter(q, {}, {});
        EXPECT_EQ(adapter.questionTypeString(), text) << type;
        EXPECT_EQ(adapter.questionNumberString(), u"Question 12"_s);
    }
}

TEST(ResultsAdapterTest, TargetIsGradedOnlyByADrawnRegion)
{
    // A correct answer and the "Other" flag would each make a short-answer question graded; a
    // target question must ignore both.
    KeloQuestionV5Ptr q = question(kQuestionTypeTarget, buckets({}));
    q->correctAnswerData()->append(u"a"_s);
    q->setCorrectAnswerOther(true);
    EXPECT_FALSE(ResultsAdapter(q, {}, {}).isGraded());
    // The region is added and the other two marks are taken away, so the second result can come
    // from the region alone.
    q->targetData()->setCorrectLocations({ TargetGradeLocationV1::targetGradeLocation() });
    q->correctAnswerData()->clear();
    q->setCorrectAnswerOther(false);
    EXPECT_TRUE(ResultsAdapter(q, {}, {}).isGraded());
}
