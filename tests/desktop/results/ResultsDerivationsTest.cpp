// What the results views derive from a question: the target counts, percents and category points,
// and the rows of the multiple-choice and general-answer results with their percent texts.
#include "ResultsFixtures.h"

#include "results/BucketedResponseAdapter.h"
#include "results/ResultsPercentFormatter.h"
#include "results/TargetResponsesAdapter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace results_fixtures;

namespace {

// Builds a question with a type and answer counts only. A test that needs correct answers sets
// them on the returned question before it makes an adapter from it.
KeloQuestionV5Ptr answered(uint16_t type, std::initializer_list<std::pair<QString, int>> counts)
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    q->setQuestionType(type);
    q->setQuestionAnswerBuckets(results_fixtures::buckets(counts));
    return q;
}

} // namespace

TEST(ResultsPercentFormatterTest, WholePercentsRoundHalvesToEven)
{
    // 12.5 and 37.5 are exact in binary, so they are true ties and go to the even neighbour: 12.5
    // gives 12, 37.5 gives 38. The thirds are no ties and round to the nearest whole number, 66.67
    // to 67.
    const std::pair<double, const char *> cases[] = { { 0.0, "0" }, { 40.0, "40" }, { 200.0 / 3, "67" },
        { 100.0 / 3, "33" }, { 12.5, "12" }, { 37.5, "38" }, { 0.4, "0" }, { 100.0, "100" } };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(ResultsPercentFormatter::stringFromPercent(value), QString::fromLatin1(text)) << value;
}

TEST(TargetResponsesAdapterTest, CountsAndPercentTextsOfCorrectAndIncorrectAnswers)
{
    struct Case {
        int answers, correct;
        double correctPercent, incorrectPercent;
        const char *correctText, *incorrectText;
    };
    // With 1 of 8 correct both percents are ties, 12.5 and 87.5; rounding to even gives 12 and 88,
    // which still add up to 100. The last case has no answers and must give 0 for both percents,
    // not the result of a division by zero.
    const Case cases[] = { { 10, 4, 40.0, 60.0, "40", "60" }, { 3, 2, 200.0 / 3, 100.0 / 3, "67", "33" },
        { 8, 1, 12.5, 87.5, "12", "88" }, { 0, 0, 0.0, 0.0, "0", "0" } };
    for (const Case &c : cases) {
        const TargetResponsesAdapter adapter(targetQuestion(c.answers, c.correct, true), points(1, 0));
        EXPECT_EQ(adapter.correctVotes(), c.correct);
        EXPECT_EQ(adapter.incorrectVotes(), c.answers - c.correct);
        // The ungraded count is the number of all answers, even here where a correct region is
        // drawn: 10 answers with 4 correct give 4, 6 and 10.
        EXPECT_EQ(adapter.ungradedVotes(), c.answers);
        EXPECT_DOUBLE_EQ(adapter.correctPercentValue(), c.correctPercent);
        EXPECT_DOUBLE_EQ(adapter.incorrectPercentValue(), c.incorrectPercent);
        EXPECT_EQ(adapter.correctPercentString(), QString::fromLatin1(c.correctText));
        EXPECT_EQ(adapter.incorrectPercentString(), QString::fromLatin1(c.incorrectText));
    }
}

TEST(TargetResponsesAdapterTest, GradedOnlyOnceACorrectRegionIsDrawn)
{
    // Being graded follows from the region, not from the votes: four correct votes without a
    // region leave the question ungraded, while a region that no vote hits makes it graded.
    EXPECT_FALSE(TargetResponsesAdapter(targetQuestion(4, 4, false), nullptr).isTargetQuestionGraded());
    EXPECT_TRUE(TargetResponsesAdapter(targetQuestion(4, 0, true), nullptr).isTargetQuestionGraded());
}

TEST(TargetResponsesAdapterTest, CategoryPointsFromScoringOrSettings)
{
    // Without scoring on the question the points come from the settings: a correct answer gets the
    // sum of both values, 2 + 1 = 3, while an incorrect or ungraded one gets the second value
    // alone, 1.
    const TargetResponsesAdapter defaults(targetQuestion(2, 1, true), points(2, 1));
    EXPECT_DOUBLE_EQ(defaults.correctScore(), 3);
    EXPECT_DOUBLE_EQ(defaults.incorrectScore(), 1);
    EXPECT_DOUBLE_EQ(defaults.ungradedScore(), 1);
    // Added on their decimals: the correct points sent are 0.3, never 0.30000000000000004.
    EXPECT_EQ(TargetResponsesAdapter(targetQuestion(2, 1, true), points(0.2, 0.1)).correctScore(), 0.3);
    // A plain sum of these doubles is 0.7999999999999999. EXPECT_EQ is needed here because
    // EXPECT_DOUBLE_EQ would accept that value as 0.8.
    EXPECT_EQ(TargetResponsesAdapter(targetQuestion(2, 1, true), points(0.7, 0.1)).correctScore(), 0.8);

    // Points stored on the question replace those from the settings as a whole: 7 and not 3, 0.5
    // and not 1. The category name is matched in either case, "Correct" as well as "incorrect".
    const TargetResponsesAdapter scored(
        targetQuestion(2, 1, true, { { u"Correct"_s, 7 }, { u"incorrect"_s, 0.5 } }), points(2, 1));
    EXPECT_DOUBLE_EQ(scored.correctScore(), 7);
    EXPECT_DOUBLE_EQ(scored.incorrectScore(), 0.5);

    // A lower-case "ungraded" counts only while nothing is graded.
    const TargetResponsesAdapter ungraded(
        targetQuestion(2, 0, false, { { u"ungraded"_s, 5 } }), points(2, 1));
    EXPECT_DOUBLE_EQ(ungraded.ungradedScore(), 5);
    // The same stored 5 is passed over once a region is drawn, so the 1 from the settings shows
    // again.
    const TargetResponsesAdapter graded(targetQuestion(2, 0, true, { { u"ungraded"_s, 5 } }), points(2, 1));
    EXPECT_DOUBLE_EQ(graded.ungradedScore(), 1);
}

TEST(BucketedResponseAdapterTest, RowsCountTheirShareOfAllAnswers)
{
    const ResponsesAdapter adapter(answered(kQuestionTypeMulti, { { u"a"_s, 3 }, { u"b"_s, 1 } }), nullptr);
    const BucketedResponseAdapter a(adapter, u"a"_s);
    EXPECT_EQ(a.responses(), 3);
    EXPECT_EQ(a.totalResponses(), 4);
    EXPECT_DOUBLE_EQ(a.percentValue(), 75.0);
    EXPECT_EQ(a.percentString(), u"75%"_s);
    // A choice nobody took still has a row, with a count of 0 and a percent text.
    const BucketedResponseAdapter c(adapter, u"c"_s);
    EXPECT_EQ(c.responses(), 0);
    EXPECT_EQ(c.percentString(), u"0%"_s);

    const ResponsesAdapter thirds(answered(kQuestionTypeShort, { { u"yes"_s, 1 }, { u"no"_s, 2 } }), nullptr);
    EXPECT_EQ(BucketedResponseAdapter(thirds, u"yes"_s).percentString(), u"33%"_s);
    EXPECT_EQ(BucketedResponseAdapter(thirds, u"no"_s).percentString(), u"67%"_s);
    // An answer that no bucket holds gives a row with zero votes, but its score is nothing rather
    // than 0, so a caller can tell "no points stored" from "zero points".
    const BucketedResponseAdapter missing(thirds, u"maybe"_s);
    EXPECT_EQ(missing.responses(), 0);
    EXPECT_EQ(missing.percentString(), u"0%"_s);
    EXPECT_TRUE(missing.score().isNothing());

    // With no answers at all the total is 0, and the percent must come out as 0 instead of
    // dividing by it.
    const ResponsesAdapter nobody(answered(kQuestionTypeMulti, {}), nullptr);
    EXPECT_DOUBLE_EQ(BucketedResponseAdapter(nobody, u"a"_s).percentValue(), 0.0);
    EXPECT_EQ(BucketedResponseAdapter(nobody, QString()).response(), u""_s);
}

TEST(BucketedResponseAdapterTest, ChoicesLabelledInAnotherCaseCountAsTheirChoice)
{
    // The station's votes come back labelled "A"; the bar for a must show them, not only the total.
    struct Case {
        std::initializer_list<std::pair<QString, int>> buckets;
        qint64 a, c, total;
    };
    // In the second case "A" with 2 and "a" with 1 are the same choice and add up to 3, while the
    // total stays 4. In the third nobody chose c, so its row has 0.
    const Case cases[] = { { { { u"A"_s, 3 }, { u"C"_s, 1 } }, 3, 1, 4 },
        { { { u"A"_s, 2 }, { u"a"_s, 1 }, { u"c"_s, 1 } }, 3, 1, 4 }, { { { u"a"_s, 2 } }, 2, 0, 2 } };
    for (const Case &c : cases) {
        const ResponsesAdapter adapter(answered(kQuestionTypeMulti, c.buckets), nullptr);
        EXPECT_EQ(adapter.responses()->size(), 5) << "one entry per choice, under the label that came";
        const BucketedResponseAdapter a(adapter, u"a"_s);
        EXPECT_EQ(a.responses(), c.a);
        EXPECT_EQ(a.totalResponses(), c.total);
        // The row keeps the label it was asked for, even when the votes came under "A".
        EXPECT_EQ(a.response(), u"a"_s);
        EXPECT_EQ(BucketedResponseAdapter(adapter, u"c"_s).responses(), c.c);
    }
    // Short answers keep one row per label as it came: only the exact row counts its own answers.
    const ResponsesAdapter words(answered(kQuestionTypeShort, { { u"Yes"_s, 2 }, { u"yes"_s, 1 } }), nullptr);
    EXPECT_EQ(BucketedResponseAdapter(words, u"Yes"_s).responses(), 2);
    EXPECT_EQ(BucketedResponseAdapter(words, u"yes"_s).responses(), 1);
}

TEST(BucketedResponseAdapterTest, MixedCaseAnswerMatchesItsStoredCorrectForm)
{
    KeloQuestionV5Ptr q = answered(kQuestionTypeShort, { { u"Yes"_s, 2 }, { u"no"_s, 1 } });
    // Correctness ignores case, unlike the counting of short answers: the stored "yes" marks the
    // row "Yes" as correct.
    q->setCorrectAnswerData(JsonList::create({ u"yes"_s }));
    const ResponsesAdapter adapter(q, nullptr);
    EXPECT_TRUE(BucketedResponseAdapter(adapter, u"Yes"_s).isCorrect());
    EXPECT_FALSE(BucketedResponseAdapter(adapter, u"no"_s).isCorrect());
    EXPECT_TRUE(BucketedResponseAdapter(adapter, u"Yes"_s).isQuestionGraded());
}

TEST(BucketedResponseAdapterTest, OtherRowIsCorrectWhenSetAndHasNoPercent)
{
    KeloQuestionV5Ptr q = answered(kQuestionTypeShort, { { u"x"_s, 2 } });
    // The flag alone makes the question graded; the test sets no correct answer text.
    q->setCorrectAnswerOther(true);
    // The ResponsesAdapter is a temporary that is gone after this statement, so the row has to
    // keep whatever it reads later.
    const BucketedResponseAdapter other(ResponsesAdapter(q, nullptr), true);
    EXPECT_EQ(other.response(), u"Other"_s);
    EXPECT_TRUE(other.isOther());
    EXPECT_TRUE(other.isCorrect());
    EXPECT_TRUE(other.isQuestionGraded());
    // The two votes for "x" are not counted here, and the percent text is empty rather than "0%".
    EXPECT_EQ(other.responses(), 0);
    EXPECT_EQ(other.percentString(), QString());
    EXPECT_EQ(other.score().toInt64(), 0);

    const BucketedResponseAdapter unset(ResponsesAdapter(answered(kQuestionTypeShort, {}), nullptr), true);
    EXPECT_FALSE(unset.isCorrect());
}
