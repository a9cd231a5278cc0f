/*
 * Checks the session record and the reply that bundles a session with its questions and
 * participants. Records are built by their static readers, from filled JSON and from an empty
 * dictionary, and then looked at through their getters. The empty case matters most to callers:
 * missing ids come back null, missing dates come back as the start of 1970, and missing parts of
 * the bundle come back as objects that can be followed.
 */
#include "core/VantryJSON.h"
#include "records/KeloSessionInfoV2.h"
#include "records/KeloSessionV2.h"

#include <gtest/gtest.h>

namespace {

// In upper case, the form description() gives back, so one constant serves as both input and
// expected text.
constexpr char kId[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

} // namespace

TEST(KeloSessionV2, ReadFromEmptyDictionary)
{
    const KeloSessionV2Ptr s = KeloSessionV2::sessionFromDictionary(JsonDict::create());
    for (const auto &date :
        { s->endDate(), s->dateUpdated(), s->scheduledStartDate(), s->scheduledEndDate() }) {
        // Since a missing date is still an object, callers have to compare its time with 0; a null
        // test does not reveal it.
        ASSERT_TRUE(date);
        EXPECT_EQ(date->timeIntervalSince1970(), 0);
    }
    EXPECT_FALSE(s->identifier());
    EXPECT_FALSE(s->userId());
    EXPECT_FALSE(s->courseId());
    EXPECT_EQ(s->type(), 0u);
}

TEST(KeloSessionV2, ReadsEveryField)
{
    // arg() replaces each %1, so the three ids are equal and can be compared with one another
    // below.
    const KeloSessionV2Ptr s
        = KeloSessionV2::sessionFromDictionary(VantryJSON::loadFromJSON(QStringLiteral(R"({
        "id": "%1", "type": 3, "alias": "al", "userId": "%1", "courseId": "%1", "name": "n",
        "sessionName": "Week 1", "endDate": 1999, "dateUpdated": 2000, "scheduledStartDate": 3000,
        "scheduledEndDate": 4000, "questionCount": 10, "defaultQuestionType": 2,
        "defaultPointsPerQuestion": 1.5, "resultsViewable": true, "active": true, "open": true, "ended": true
    })")
                                                                            .arg(QLatin1String(kId))));
    EXPECT_EQ(s->identifier()->description(), kId);
    EXPECT_EQ(s->type(), kSessionTypeQuiz);
    EXPECT_EQ(s->alias(), "al");
    EXPECT_EQ(s->userId(), s->identifier());
    EXPECT_EQ(s->courseId(), s->identifier());
    EXPECT_EQ(s->name(), "n");
    EXPECT_EQ(s->sessionName(), "Week 1");
    // Dates arrive in milliseconds and are cut to whole seconds: 1999 gives 1, not 2.
    EXPECT_EQ(s->endDate()->timeIntervalSince1970(), 1);
    EXPECT_EQ(s->dateUpdated()->timeIntervalSince1970(), 2);
    EXPECT_EQ(s->scheduledStartDate()->timeIntervalSince1970(), 3);
    EXPECT_EQ(s->scheduledEndDate()->timeIntervalSince1970(), 4);
    EXPECT_EQ(s->questionCount(), 10u);
    EXPECT_EQ(s->defaultQuestionType(), 2u);
    EXPECT_EQ(s->defaultPointsPerQuestion(), 1.5f);
    EXPECT_TRUE(s->resultsViewable() && s->active() && s->open() && s->ended());
}

TEST(KeloSessionInfoV2, ReadsAllThreeParts)
{
    const KeloSessionInfoV2Ptr info
        = KeloSessionInfoV2::sessionInfoFromDictionary(VantryJSON::loadFromJSON(R"({
        "session": {"sessionName": "Week 2"},
        "questions": [{"questionNumber": 1}, {"questionNumber": 2}],
        "participants": [{"name": "Ada"}]
    })"));
    EXPECT_EQ(info->session()->sessionName(), "Week 2");
    ASSERT_EQ(info->questionList()->questions().size(), 2u);
    EXPECT_EQ(info->questionList()->questions()[1]->questionNumber(), 2u);
    ASSERT_EQ(info->participantList()->participants().size(), 1u);

    const KeloSessionInfoV2Ptr empty = KeloSessionInfoV2::sessionInfoFromDictionary(JsonDict::create());
    ASSERT_TRUE(empty->session() && empty->questionList() && empty->participantList());
    EXPECT_TRUE(empty->questionList()->questions().empty());
}
