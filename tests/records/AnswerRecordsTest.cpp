/*
 * Checks how two records are built from JSON trees: an answer update and a single participant's
 * answer. Each test parses a JSON text, or builds an empty dictionary, hands it to the record's
 * reader and then compares the getters with the source tree. Many checks compare raw pointers,
 * because whether a reader shares a subtree with its input or builds a new one is part of the
 * behaviour being pinned.
 */
#include "core/VantryJSON.h"
#include "records/KeloAnswerUpdate.h"
#include "records/KeloParticipantAnswer.h"
#include "records/KeloQuestionV5.h"

#include <gtest/gtest.h>

namespace {

constexpr char kId[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

} // namespace

TEST(KeloAnswerUpdate, KeepsTheEventsTreesAsSent)
{
    const JsonValue event = VantryJSON::loadFromJSON(QStringLiteral(R"({
        "questionId": "%1", "count": 12,
        "questionAnswerBuckets": {"k": {"bucketLabel": "Paris", "countValue": 12}},
        "userAnswers": [{"userId": "u", "userAnswerCount": 1, "isClicker": true}],
        "targetGradedAnswers": [{"answerGraded": false}]
    })")
                                                         .arg(QLatin1String(kId)));
    // Taken from the same parsed value that the reader receives, so the pointer comparisons below
    // prove that the update holds the very same buckets and lists, not equal copies.
    const JsonDictPtr d = event.toDictionary();
    const KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdateFromDictionary(event);
    EXPECT_EQ(update->questionId()->description(), kId);
    EXPECT_EQ(update->count(), 12);
    EXPECT_EQ(update->questionAnswerBuckets().get(), d->value("questionAnswerBuckets").toDictionary().get());
    EXPECT_EQ(update->questionAnswerBuckets()->value("k").toDictionary()->value(kBucketLabelKey),
        JsonValue("Paris"))
        << "only the question reader lower-cases labels";
    EXPECT_EQ(update->userAnswers().get(), d->value("userAnswers").toList().get());
    EXPECT_EQ(update->targetGradedAnswers().get(), d->value("targetGradedAnswers").toList().get());
}

TEST(KeloAnswerUpdate, MissingOrMalformedValues)
{
    // Three inputs must end in the same empty state: no keys, values that cannot be converted ("x"
    // as a count), and an identifier given as the number 7 instead of text.
    for (const char *json :
        { "{}", R"({"questionId": "not-an-id", "count": "x"})", R"({"questionId": 7})" }) {
        const KeloAnswerUpdatePtr update
            = KeloAnswerUpdate::answerUpdateFromDictionary(VantryJSON::loadFromJSON(json));
        EXPECT_FALSE(update->questionId()) << json;
        EXPECT_EQ(update->count(), 0) << json;
        EXPECT_FALSE(update->questionAnswerBuckets()) << json;
    }
}

TEST(KeloParticipantAnswer, CorrectSetsGradedToo)
{
    struct Case {
        const char *json;
        // One expected value serves both getters, since a lone "correct" key also decides
        // graded(). The number 1 counts as true.
        bool correctAndGraded;
    } cases[] = { { R"({"correct": true})", true }, { R"({"correct": false})", false }, { "{}", false },
        { R"({"correct": 1})", true } };
    for (const Case &c : cases) {
        const KeloParticipantAnswerPtr a
            = KeloParticipantAnswer::answerFromDictionary(VantryJSON::loadFromJSON(c.json));
        EXPECT_EQ(a->correct(), c.correctAndGraded) << c.json;
        EXPECT_EQ(a->graded(), c.correctAndGraded) << c.json;
    }
}

TEST(KeloParticipantAnswer, DatesListsAndDefaults)
{
    const KeloParticipantAnswerPtr empty = KeloParticipantAnswer::answerFromDictionary(JsonDict::create());
    // ASSERT ends the test here if the date is null, so the next line never dereferences a null
    // pointer.
    ASSERT_TRUE(empty->answerDate());
    EXPECT_EQ(empty->answerDate()->timeIntervalSince1970(), 0);
    EXPECT_FALSE(empty->dateAdded());
    ASSERT_TRUE(empty->answerRegister()) << "a missing register reads as an empty list";
    EXPECT_TRUE(empty->answerRegister()->isEmpty());
    EXPECT_FALSE(empty->answerData());
    EXPECT_TRUE(empty->targetAnswerLocations().empty());
    // A record from the plain maker has no register at all, unlike one read from an empty
    // dictionary, which gets an empty list.
    EXPECT_FALSE(KeloParticipantAnswer::answer()->answerRegister());

    // A single arg() call fills both %1 places, so "id" and "userId" hold the same identifier.
    const JsonValue tree = VantryJSON::loadFromJSON(QStringLiteral(R"({
        "id": "%1", "questionType": 5, "answerData": ["a"], "userId": "%1",
        "rawAnswer": "A", "displayAnswer": "a", "evalNumericAnswer": 2.5, "valid": true,
        "dateAdded": 4999, "targetAnswerLocations": [{"index": 1, "x": 0.5, "y": 0.5}],
        "answerDate": 1000, "answerDeviceType": "clicker", "answerRegister": ["r1", "r2"]
    })")
                                                        .arg(QLatin1String(kId)));
    const KeloParticipantAnswerPtr a = KeloParticipantAnswer::answerFromDictionary(tree);
    EXPECT_EQ(a->identifier()->description(), kId);
    EXPECT_EQ(a->userId()->description(), kId);
    EXPECT_FALSE(a->questionId());
    EXPECT_EQ(a->questionType(), kQuestionTypeTarget);
    EXPECT_EQ(a->answerData().get(), tree.toDictionary()->value("answerData").toList().get());
    EXPECT_EQ(a->rawAnswer(), "A");
    EXPECT_EQ(a->displayAnswer(), "a");
    EXPECT_EQ(a->evalNumericAnswer(), 2.5);
    EXPECT_TRUE(a->valid());
    // Milliseconds are cut to whole seconds, not rounded: 4999 gives 4.
    EXPECT_EQ(a->dateAdded()->timeIntervalSince1970(), 4);
    ASSERT_EQ(a->targetAnswerLocations().size(), 1u);
    EXPECT_EQ(a->targetAnswerLocations()[0]->index(), 1);
    EXPECT_EQ(a->answerDate()->timeIntervalSince1970(), 1);
    EXPECT_EQ(a->answerDeviceType(), "clicker");
    // Unlike answerData, the register is a new list object, so its content is compared as JSON
    // text instead.
    EXPECT_NE(a->answerRegister().get(), tree.toDictionary()->value("answerRegister").toList().get());
    EXPECT_EQ(VantryJSON::toJSON(a->answerRegister()), R"(["r1","r2"])");
}
