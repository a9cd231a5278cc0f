/*
 * Checks how a roster, its participants and the users of a course-blocking reply are built from
 * JSON. Most fields are rows for checkRows: a label, the JSON to read, a getter tied to its reader
 * by probe, the text expected from that JSON and the text expected when the key is missing. Small
 * helpers flatten nested objects into one text so that they fit a row. Sorting, the block reply
 * and the description depend on several entries or parts at once, so they have tests of their own.
 */
#include "RecordFieldTable.h"

#include "records/KeloCourseBlockingStudentsResponseV1.h"
#include "records/KeloRoster.h"

#include <QStringList>

using namespace RecordFieldTable;
using namespace Qt::Literals::StringLiterals;

namespace {

// The roster is filled in place by a member call, while probe wants a function from JSON to a
// record; this wrapper gives it that shape.
KeloRosterPtr readRoster(const JsonValue &tree)
{
    auto roster = std::make_shared<KeloRoster>();
    roster->setupRosterFromDictionary(tree);
    return roster;
}

// Roster entries are read inside the roster reply.
KeloParticipantPtr participantReadInRoster(const JsonValue &tree)
{
    // The entry is the only one in its roster, so at(0) finds it whatever the sort does. This
    // relies on an empty entry still giving a participant, as the "[2]" expected for [{},{}] below
    // confirms.
    return readRoster(JsonDict::create({ { u"rosterEntries"_s, JsonList::create({ tree }) } }))
        ->participants()
        .at(0);
}

// Joins the conflicts with ';' and their parts with '/', so one text shows both the values and how
// many conflicts were kept: a second one would add a ';'. Returning Text makes show() print it
// bare, where a plain string gets quotes.
Text conflicts(const KeloParticipant &participant)
{
    QStringList out;
    for (const auto &c : participant.clickerConflicts())
        out << c->remoteId() + u'/' + c->conflictType() + u'/' + show(c->conflictUsers()) + u'/'
                + c->curOwner();
    return { out.join(u';') };
}

// Keeps the order of participants(), which is what the sorting test compares.
Text firstNames(const KeloRoster &roster)
{
    QStringList out;
    for (const auto &p : roster.participants())
        out << p->firstName();
    return { out.join(u',') };
}

} // namespace

TEST(RosterRecords, ReadEachFieldAndItsDefault)
{
    // Fixes the reader and leaves the getter open, so that a row names only the member it checks.
    const auto roster = [](auto getter) { return probe(readRoster, getter); };
    // Lists of records show as their size in brackets, so two empty entries give "[2]"; an object
    // that was never set shows as "unset".
    checkRows({
        { "maxPossiblePoints", R"({"maxPossiblePoints":40.5})", roster(&KeloRoster::maxPossiblePoints),
            "40.5", "0" },
        { "qdrGatewayData", R"({"qdrGatewayData":{"lms":"x"}})", roster(&KeloRoster::qdrGatewayData),
            R"({"lms":"x"})", "unset" },
        { "rosterEntries", R"({"rosterEntries":[{},{}]})", roster(&KeloRoster::participants), "[2]", "[0]" },
    });

    // The getter's type decides how a value is shown: JSON 1 gives "1" for blockedUser, a number,
    // but "true" for userAssociatedViaQdrGateway, a flag.
    const auto entry = [](auto getter) { return probe(participantReadInRoster, getter); };
    checkRows({
        { "blockedUser", R"({"blockedUser":1})", entry(&KeloParticipant::blockedUser), "1", "0" },
        // Only the first of the entry's conflicts is read, with the clicker id under "clickerId".
        { "clickerConflicts",
            R"({"clickerConflicts":[{"clickerId":"11111111","conflictType":"DUP","conflictUsers":["a","b"],"curOwner":"a"},)"
            R"({"clickerId":"22222222"}]})",
            entry(conflicts), R"(11111111/DUP/["a","b"]/a)", "" },
        { "clickerConflicts with remoteId", R"({"clickerConflicts":[{"remoteId":"11111111"}]})",
            entry(conflicts), "//[]/", "" },
        { "clickerConflicts empty", R"({"clickerConflicts":[]})", entry(conflicts), "", "" },
        { "clickerIds", R"({"clickerIds":["1A2B3C4D","5E6F7A8B"]})", entry(&KeloParticipant::remoteIds),
            R"(["1A2B3C4D","5E6F7A8B"])", "[]" },
        // A list field is never left absent, whatever the service put there.
        { "clickerIds not a list", R"({"clickerIds":"1A2B3C4D"})", entry(&KeloParticipant::remoteIds), "[]",
            "[]" },
        { "email", R"({"email":"a@b.c"})", entry(&KeloParticipant::email), R"("a@b.c")", R"("")" },
        { "firstName", R"({"firstName":"Ada"})", entry(&KeloParticipant::firstName), R"("Ada")", R"("")" },
        { "qdrGatewayGradeReturnEnabled", R"({"qdrGatewayGradeReturnEnabled":true})",
            entry(&KeloParticipant::qdrGatewayGradeReturnEnabled), "true", "false" },
        { "id", R"({"id":"participant-1"})", entry(&KeloParticipant::identifier), R"("participant-1")",
            R"("")" },
        { "totalEarnedPoints", R"({"totalEarnedPoints":12.5})", entry(&KeloParticipant::totalEarnedPoints),
            "12.5", "0" },
        { "lastName", R"({"lastName":"Lovelace"})", entry(&KeloParticipant::lastName), R"("Lovelace")",
            R"("")" },
        { "nonRegisteredClickerId", R"({"nonRegisteredClickerId":"1A2B3C4D"})",
            entry(&KeloParticipant::nonRegisteredClickerId), R"("1A2B3C4D")", R"("")" },
        { "studentId", R"({"studentId":"S-7"})", entry(&KeloParticipant::studentId), R"("S-7")", R"("")" },
        { "userAssociatedViaQdrGateway", R"({"userAssociatedViaQdrGateway":1})",
            entry(&KeloParticipant::userAssociatedViaQdrGateway), "true", "false" },
        { "maxPossiblePoints", R"({"maxPossiblePoints":20})", entry(&KeloParticipant::maxPossiblePoints),
            "20", "0" },
        { "selfRemoved", R"({"selfRemoved":true})", entry(&KeloParticipant::isSelfRemoved), "true", "false" },
    });

    const auto user
        = [](auto getter) { return probe(&CourseBlockingUser::courseBlockingUserFromDictionary, getter); };
    // The id goes in as lower case and comes out as upper case, because it is parsed and printed
    // afresh rather than kept as text.
    checkRows({
        // Both keys are untested: without "userId" not even the null identifier of a new record is left.
        { "userId", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", user(&CourseBlockingUser::userId),
            "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3", "unset" },
        { "blocked", R"({"blocked":true})", user(&CourseBlockingUser::blocked), "true", "false" },
    });
    // A record from the maker does have an id, the null one, so testing whether userId() is set
    // does not tell a new record from one that was read with an id.
    EXPECT_EQ(
        show(CourseBlockingUser::courseBlockingUser()->userId()), "00000000-0000-0000-0000-000000000000");
}

TEST(RosterRecords, SortedByLastNameCaseSensitivelyWithEmptyNamesLast)
{
    // The first names number the entries in the order sent, so the result shows where each one
    // went. By character code 'S' is 83, 'Z' 90 and 'a' 97, which gives Smith (3, 7), Zorn (6),
    // adams (1), baker (5). Entry 2 has no last name and entry 4 an empty one; both count as
    // unnamed and go last.
    const KeloRosterPtr roster = readRoster(parse(R"({"rosterEntries":[
        {"firstName":"1","lastName":"adams"},
        {"firstName":"2"},
        {"firstName":"3","lastName":"Smith"},
        {"firstName":"4","lastName":""},
        {"firstName":"5","lastName":"baker"},
        {"firstName":"6","lastName":"Zorn"},
        {"firstName":"7","lastName":"Smith"}
    ]})"));
    // Upper case sorts before lower case; equal names and the unnamed keep the service's order.
    EXPECT_EQ(show(firstNames(*roster)), "3,7,6,1,5,2,4");
}

TEST(RosterRecords, BlockReplyReadsItsUserList)
{
    const auto response = KeloCourseBlockingStudentsResponseV1::courseBlockingResponseFromDictionary(parse(
        R"({"userList":[{"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","blocked":true},{"blocked":false}]})"));
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(response->userList().size(), 2u);
    EXPECT_EQ(show(response->userList()[0]->userId()), "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3");
    EXPECT_TRUE(response->userList()[0]->blocked());
    // An entry without "userId" stays in the list with no id instead of being dropped, so code
    // walking the list must test the id before following it.
    EXPECT_FALSE(response->userList()[1]->userId());
    EXPECT_FALSE(response->userList()[1]->blocked());

    // A reply that is a list instead of a dictionary, or has no list, gives an empty user list.
    for (const char *reply : { R"([{"userList":[{"blocked":true}]}])", "{}", R"({"userList":"x"})" })
        EXPECT_TRUE(KeloCourseBlockingStudentsResponseV1::courseBlockingResponseFromDictionary(parse(reply))
                        ->userList()
                        .empty())
            << reply;
}

TEST(RosterRecords, DescriptionNamesItsParts)
{
    const KeloRosterPtr roster = readRoster(
        parse(R"({"maxPossiblePoints":12.5,"qdrGatewayData":{"a":1},"rosterEntries":[{"lastName":"B"}]})"));
    // Only the start is compared, as the participants' own text follows it. The maximum is printed
    // with six decimals, so 12.5 becomes 12.500000, and the data as compact JSON.
    EXPECT_TRUE(roster->description().startsWith(u"max: 12.500000, Data: {\"a\":1}, participants: ("_s))
        << roster->description().toStdString();
}
