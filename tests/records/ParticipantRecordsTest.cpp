/*
 * Checks how participant records and join events are read from JSON: which defaults stand in for
 * absent members, how millisecond dates become whole seconds, and what happens to malformed ids.
 * Each test passes small inputs to a record's reader or constructor and looks at the getters; the
 * tests share nothing but one id text.
 */
#include "core/VantryJSON.h"
#include "records/KeloParticipantInfoListV2.h"
#include "records/ParticipantJoinEvent.h"

#include <gtest/gtest.h>

namespace {

constexpr char kId[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

} // namespace

TEST(KeloParticipantInfoV2, ReadFromEmptyDictionary)
{
    const KeloParticipantInfoV2Ptr p = KeloParticipantInfoV2::participantFromDictionary(JsonDict::create());
    EXPECT_FALSE(p->userId());
    // Absent dates read as the epoch, not as missing, whereas the absent id above gives none.
    for (const auto &date : { p->dateAdded(), p->dateUpdated(), p->assessmentSubmittedDate() }) {
        ASSERT_TRUE(date);
        EXPECT_EQ(date->timeIntervalSince1970(), 0);
    }
    EXPECT_TRUE(p->name().isNull());
    EXPECT_FALSE(p->connected());
}

TEST(KeloParticipantInfoListV2, ReadsEachParticipantInOrder)
{
    const JsonValue tree = VantryJSON::loadFromJSON(QStringLiteral(R"([
        {"userId": "%1", "name": "Ada Lovelace", "dateAdded": 2000, "slot": 3, "dateUpdated": -1500,
         "assessmentSubmitted": true, "assessmentSubmittedDate": 3999, "questionsAnswered": 4,
         "questionPointer": 5, "connected": true},
        {"name": "Second"}
    ])")
                                                        .arg(QLatin1String(kId)));
    // Dates arrive in milliseconds and are cut to whole seconds: 2000 gives 2, 3999 gives 3, and
    // -1500 gives -1 where rounding down would give -2.
    const KeloParticipantInfoListV2Ptr list = KeloParticipantInfoListV2::participantListFromArray(tree);
    ASSERT_EQ(list->participants().size(), 2u);
    const KeloParticipantInfoV2Ptr p = list->participants()[0];
    EXPECT_EQ(p->userId()->description(), kId);
    EXPECT_EQ(p->name(), "Ada Lovelace");
    EXPECT_EQ(p->dateAdded()->timeIntervalSince1970(), 2);
    EXPECT_EQ(p->slot(), 3u);
    EXPECT_EQ(p->dateUpdated()->timeIntervalSince1970(), -1) << "whole seconds round toward zero";
    EXPECT_TRUE(p->assessmentSubmitted());
    EXPECT_EQ(p->assessmentSubmittedDate()->timeIntervalSince1970(), 3);
    EXPECT_EQ(p->questionsAnswered(), 4u);
    EXPECT_EQ(p->questionPointer(), 5u);
    EXPECT_TRUE(p->connected());
    EXPECT_EQ(list->participants()[1]->name(), "Second");
    // A null value still gives a list object, with no participants in it.
    EXPECT_TRUE(KeloParticipantInfoListV2::participantListFromArray(JsonValue())->participants().empty());
}

// Three inputs are told apart: no dictionary, which keeps a random id and an empty name; a
// dictionary without a member, which gives none for it; and a malformed id, which also gives none
// instead of falling back to a random one.
TEST(ParticipantJoinEvent, DefaultsAndDictionary)
{
    const ParticipantJoinEvent first;
    const ParticipantJoinEvent second { JsonValue() };
    ASSERT_TRUE(first.userId());
    ASSERT_TRUE(second.userId()) << "no dictionary keeps the random id";
    EXPECT_NE(*first.userId(), *second.userId());
    EXPECT_FALSE(second.userId()->isNull());
    EXPECT_FALSE(second.name().isNull());
    EXPECT_TRUE(second.name().isEmpty());

    const ParticipantJoinEvent named { VantryJSON::loadFromJSON(R"({"name": "Ada Lovelace"})") };
    EXPECT_EQ(named.name(), "Ada Lovelace");
    EXPECT_FALSE(named.userId()) << "a dictionary without \"userId\" gives none";

    const ParticipantJoinEvent full { VantryJSON::loadFromJSON(
        QStringLiteral(R"({"userId": "%1"})").arg(QLatin1String(kId))) };
    EXPECT_EQ(full.userId()->description(), kId);
    EXPECT_TRUE(full.name().isNull()) << "a dictionary without \"name\" gives none";

    const ParticipantJoinEvent malformed { VantryJSON::loadFromJSON(R"({"userId": "nope", "name": "x"})") };
    EXPECT_FALSE(malformed.userId());
}
