/*
 * Checks reading a session history from JSON and finding a session in it by id. Both tests start
 * from the same three-session document, built afresh by history(), so the positions and ids there
 * must fit what the tests expect.
 */
#include "core/VantryJSON.h"
#include "records/PastSessionListV3.h"

#include <gtest/gtest.h>

namespace {

constexpr char kFirst[] = "11111111-1111-1111-1111-111111111111";
constexpr char kSecond[] = "22222222-2222-2222-2222-222222222222";

PastSessionListV3Ptr history()
{
    // Two sessions share the first id; the third has a malformed one and no end date.
    return PastSessionListV3::sessionHistoryListFromDictionary(
        VantryJSON::loadFromJSON(QStringLiteral(R"({"sessions": [
        {"id": "%1", "courseId": "%2", "type": 2, "sessionName": "Monday", "questionCount": 5,
         "questionGradedCount": 3, "dateAdded": 86400999, "endDate": 90000000,
         "resultsViewable": true, "questionScreenshotsViewable": true},
        {"id": "%1", "sessionName": "Tuesday"},
        {"id": "%2-not-an-id", "sessionName": "Wednesday"}
    ]})")
                                     .arg(QLatin1String(kFirst), QLatin1String(kSecond))));
}

} // namespace

TEST(PastSessionListV3, ReadsSessionsInOrder)
{
    const PastSessionListV3Ptr list = history();
    ASSERT_EQ(list->sessions().size(), 3u);
    EXPECT_EQ(list->sessions()[0]->sessionName(), "Monday");
    EXPECT_EQ(list->sessions()[1]->sessionName(), "Tuesday");
    EXPECT_EQ(list->sessions()[2]->sessionName(), "Wednesday");

    const PastSessionV3Ptr first = list->sessions()[0];
    EXPECT_EQ(first->identifier()->description(), kFirst);
    EXPECT_EQ(first->courseId()->description(), kSecond);
    EXPECT_EQ(first->type(), 2u);
    EXPECT_EQ(first->questionCount(), 5u);
    EXPECT_EQ(first->questionGradedCount(), 3u);
    // Milliseconds are cut to whole seconds: 86400999 gives 86400.
    EXPECT_EQ(first->dateAdded()->timeIntervalSince1970(), 86400);
    EXPECT_EQ(first->endDate()->timeIntervalSince1970(), 90000);
    EXPECT_TRUE(first->resultsViewable());
    EXPECT_TRUE(first->questionScreenshotsViewable());

    const PastSessionV3Ptr running = list->sessions()[1];
    EXPECT_FALSE(running->endDate()) << "a session that has not ended";
    ASSERT_TRUE(running->dateAdded());
    // Unlike the end date, an absent dateAdded reads as the epoch.
    EXPECT_EQ(running->dateAdded()->timeIntervalSince1970(), 0);

    EXPECT_TRUE(PastSessionListV3::sessionHistoryListFromDictionary(JsonDict::create())->sessions().empty());
}

TEST(PastSessionListV3, LookupReturnsTheFirstMatch)
{
    const PastSessionListV3Ptr list = history();
    // Monday and Tuesday share this id; the one that comes earlier in the list must be returned.
    EXPECT_EQ(list->sessionFromSessionListWithSessionId(VantryID::identifierFromCString(kFirst)),
        list->sessions()[0]);
    // The third session's id begins with these 36 characters and the first session has them as its
    // courseId, so neither a prefix nor a course id may count as a match.
    EXPECT_EQ(list->sessionFromSessionListWithSessionId(VantryID::identifierFromCString(kSecond)), nullptr)
        << "a malformed id is never found";
    EXPECT_FALSE(list->sessions()[2]->identifier());
    // The third session has no id either, yet looking for no id must not return it.
    EXPECT_EQ(list->sessionFromSessionListWithSessionId(std::nullopt), nullptr);
}
