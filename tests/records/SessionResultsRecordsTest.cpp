/*
 * Checks the records for session results and session status, and a few small replies, settings and
 * local objects. Two tests are tables for checkRows, where a row holds the JSON, a getter tied to
 * its reader by probe, the text expected from that JSON and the text expected without the key; the
 * first word of a label tells which record it belongs to. The other tests cover what a row cannot
 * hold, such as nested lists and objects made without JSON. Read and newly made records can differ
 * in their defaults, so both kinds are checked.
 */
#include "RecordFieldTable.h"

#include "records/BooleanResultResponse.h"
#include "records/KeloCourseSessionStatusV3.h"
#include "records/KeloPushNotificationsSettingsV1.h"
#include "records/KeloSessionResultsV1.h"
#include "records/KeloSessionStatusV1.h"
#include "records/RatingFeedbackRequestDataV1.h"
#include "records/SessionStatusResponse.h"
#include "records/VantryAttachment.h"
#include "records/VantrySession.h"

using namespace RecordFieldTable;

namespace {

// The rows send this id in lower case, so a match shows that it was parsed and printed again, not
// passed through as text.
constexpr char kId[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

// Shows an optional number the way a boxed one reads: unset, or its value.
Text boxed(const std::optional<int64_t> &n)
{
    // The optional itself is tested, not its number: a stored 0 must show as "0" and not as
    // "unset", and an empty optional must not be dereferenced.
    return { n ? QString::number(*n) : QStringLiteral("unset") };
}

} // namespace

TEST(SessionResultsRecords, ReadEachFieldAndItsDefault)
{
    // Each level of the results has its own reader, so users and answers are probed directly,
    // without wrapping them in a whole results reply.
    const auto results
        = [](auto getter) { return probe(&KeloSessionResultsV1::sessionResultsFromDictionary, getter); };
    const auto user = [](auto getter) {
        return probe(&KeloSessionResultsUser::sessionResultsUserFromDictionary, getter);
    };
    const auto answer = [](auto getter) {
        return probe(&KeloSessionResultsAnswer::sessionResultsAnswerFromDictionary, getter);
    };
    // Seconds are cut towards zero, so an end date of -1500 ms gives -1 where rounding down would
    // give -2. An id that cannot be parsed, such as "bad", ends up unset just like a missing one.
    // Answer text is kept exactly, including the trailing space of "B ".
    checkRows({
        { "results sessionId", R"({"sessionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            results(&KeloSessionResultsV1::sessionId), kId, "unset" },
        // Whole seconds for the session's own dates, the fraction kept for submissions.
        { "results startDate", R"({"startDate":1500})", results(&KeloSessionResultsV1::startDate), "1", "0" },
        { "results endDate", R"({"endDate":-1500})", results(&KeloSessionResultsV1::endDate), "-1", "0" },
        { "results sessionName", R"({"sessionName":"Week 3"})", results(&KeloSessionResultsV1::sessionName),
            R"("Week 3")", "unset" },
        { "results type", R"({"type":3})", results([](const auto &r) { return boxed(r.type()); }), "3", "0" },
        { "results questionCount", R"({"questionCount":12})",
            results([](const auto &r) { return boxed(r.questionCount()); }), "12", "0" },
        { "results maxPointsPossible", R"({"maxPointsPossible":10.5})",
            results(&KeloSessionResultsV1::maxPointsPossible), "10.5", "0" },
        { "results avgEarnedPoints", R"({"avgEarnedPoints":7.25})",
            results(&KeloSessionResultsV1::avgEarnedPoints), "7.25", "0" },
        { "results users", R"({"users":[{},{}]})", results(&KeloSessionResultsV1::users), "[2]", "[0]" },
        { "user userId", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            user(&KeloSessionResultsUser::userId), kId, "unset" },
        { "user dateSubmitted", R"({"dateSubmitted":1500})", user(&KeloSessionResultsUser::dateSubmitted),
            "1.5", "0" },
        { "user answers", R"({"answers":[{}]})", user(&KeloSessionResultsUser::answers), "[1]", "[0]" },
        { "user correctCount", R"({"correctCount":4})",
            user([](const auto &u) { return boxed(u.correctCount()); }), "4", "0" },
        { "user earnedPoints", R"({"earnedPoints":3.5})", user(&KeloSessionResultsUser::earnedPoints), "3.5",
            "0" },
        { "answer uuid", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            answer(&KeloSessionResultsAnswer::uuid), kId, "unset" },
        { "answer dateSubmitted", R"({"dateSubmitted":1500})",
            answer(&KeloSessionResultsAnswer::dateSubmitted), "1.5", "0" },
        { "answer questionId", R"({"questionId":"bad"})", answer(&KeloSessionResultsAnswer::questionId),
            "unset", "unset" },
        { "answer questionNumber", R"({"questionNumber":2})",
            answer([](const auto &a) { return boxed(a.questionNumber()); }), "2", "0" },
        { "answer questionType", R"({"questionType":5})",
            answer([](const auto &a) { return boxed(a.questionType()); }), "5", "0" },
        { "answer rawAnswer", R"({"rawAnswer":"B "})", answer(&KeloSessionResultsAnswer::rawAnswer),
            R"("B ")", "unset" },
        { "answer displayAnswer", R"({"displayAnswer":"b"})",
            answer(&KeloSessionResultsAnswer::displayAnswer), R"("b")", "unset" },
        { "answer valid", R"({"valid":true})", answer(&KeloSessionResultsAnswer::valid), "true", "false" },
        { "answer correct", R"({"correct":1})", answer(&KeloSessionResultsAnswer::correct), "true", "false" },
        { "answer scoring", R"({"scoring":0.5})", answer(&KeloSessionResultsAnswer::scoring), "0.5", "0" },
    });
}

TEST(SessionResultsRecords, NestedResultsAndMakers)
{
    // The users and answers carry different numbers, so the checks below prove their order as well
    // as their count. The second user has no "answers" key and must still be read.
    const KeloSessionResultsV1Ptr results
        = KeloSessionResultsV1::sessionResultsFromDictionary(parse(R"({"users": [
        {"earnedPoints": 2, "answers": [{"questionNumber": 1}, {"questionNumber": 2}]},
        {"earnedPoints": 1}]})"));
    // These size checks are fatal because the lines after them index into both lists.
    ASSERT_EQ(results->users().size(), 2u);
    ASSERT_EQ(results->users()[0]->answers().size(), 2u);
    // questionNumber() is optional, and an empty optional never equals 2, so this also proves that
    // the number is set.
    EXPECT_EQ(results->users()[0]->answers()[1]->questionNumber(), 2);
    EXPECT_EQ(results->users()[1]->earnedPoints(), 1.0f);

    // A new record has no number at all where a read one has 0.
    EXPECT_FALSE(KeloSessionResultsV1::keloSessionResults()->questionCount());
    // Callers must therefore test the optional before using it, unless they know that the record
    // came from JSON.
    EXPECT_FALSE(KeloSessionResultsUser::keloSessionResultsUser()->correctCount());
    EXPECT_FALSE(KeloSessionResultsAnswer::keloSessionResultsAnswer()->questionType());
}

TEST(SessionStatusRecords, ReadEachFieldAndItsDefault)
{
    // Three record shapes share many keys but not their rules for a missing one. Without its key,
    // startDate is 0 in the first and unset in the second, and the third has both kinds: dateAdded
    // becomes 0 while assessmentSubmittedDate stays unset. A null test that is right for one shape
    // may be wrong for another.
    const auto status
        = [](auto getter) { return probe(&KeloSessionStatusV1::sessionStatusFromDictionary, getter); };
    const auto reply = [](auto getter) {
        return probe(&SessionStatusResponse::SessionStatusResponseFromDictionary, getter);
    };
    const auto course = [](auto getter) {
        return probe(&KeloCourseSessionStatusV3::courseSessionStatusFromDictionary, getter);
    };
    // The same key can also be read in different ways: "sessionId" is parsed as an identifier for
    // status and course, so "bad" is lost, but the reply keeps "session-7" as it came. Where a
    // missing date is unset, a date of 0 still counts as present, as the reply's endDate row
    // shows. Times in milliseconds are not converted, and a negative one such as -5 is kept.
    checkRows({
        { "status sessionId", R"({"sessionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            status(&KeloSessionStatusV1::sessionId), kId, "unset" },
        { "status type", R"({"type":2})", status(&KeloSessionStatusV1::type), "2", "0" },
        // The first shape reads a missing date as the start of 1970.
        { "status createDate", R"({"createDate":2999})", status(&KeloSessionStatusV1::createDate), "2", "0" },
        { "status startDate", R"({"startDate":1500})", status(&KeloSessionStatusV1::startDate), "1", "0" },
        { "status endDate", R"({"endDate":1000})", status(&KeloSessionStatusV1::endDate), "1", "0" },
        { "status timeRemainingMs", R"({"timeRemainingMs":30000})",
            status(&KeloSessionStatusV1::timeRemainingMs), "30000", "0" },
        { "status timeElapsedMs", R"({"timeElapsedMs":1234})", status(&KeloSessionStatusV1::timeElapsedMs),
            "1234", "0" },
        { "status active", R"({"active":true})", status(&KeloSessionStatusV1::active), "true", "false" },
        { "status open", R"({"open":true})", status(&KeloSessionStatusV1::open), "true", "false" },
        { "status end", R"({"end":true})", status(&KeloSessionStatusV1::end), "true", "false" },

        { "reply facilitatorConnected", R"({"facilitatorConnected":true})",
            reply(&SessionStatusResponse::facilitatorConnected), "true", "false" },
        { "reply type", R"({"type":3})", reply(&SessionStatusResponse::type), "3", "0" },
        { "reply timeElapsedMs", R"({"timeElapsedMs":-5})", reply(&SessionStatusResponse::timeElapsedMs),
            "-5", "0" },
        { "reply timeRemainingMs", R"({"timeRemainingMs":9})", reply(&SessionStatusResponse::timeRemainingMs),
            "9", "0" },
        // Kept as the text the service sent, malformed or not.
        { "reply sessionId", R"({"sessionId":"session-7"})", reply(&SessionStatusResponse::sessionId),
            R"("session-7")", "unset" },
        // The socket shape leaves a missing date unset.
        { "reply createDate", R"({"createDate":1999})", reply(&SessionStatusResponse::createDate), "1",
            "unset" },
        { "reply startDate", R"({"startDate":1500})", reply(&SessionStatusResponse::startDate), "1",
            "unset" },
        { "reply endDate", R"({"endDate":0})", reply(&SessionStatusResponse::endDate), "0", "unset" },
        { "reply active", R"({"active":true,"open":true,"end":true})",
            reply([](const SessionStatusResponse &r) { return r.active() && r.open() && r.end(); }), "true",
            "false" },

        { "course courseId", R"({"courseId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            course(&KeloCourseSessionStatusV3::courseId), kId, "unset" },
        { "course sessionId", R"({"sessionId":"bad"})", course(&KeloCourseSessionStatusV3::sessionId),
            "unset", "unset" },
        // Always read: a reply without "type" has 0, not the polling default of a new record.
        { "course type", R"({"type":3})", course(&KeloCourseSessionStatusV3::type), "3", "0" },
        { "course assessmentSubmittedDate", R"({"assessmentSubmittedDate":4500})",
            course(&KeloCourseSessionStatusV3::assessmentSubmittedDate), "4", "unset" },
        { "course ended", R"({"ended":true})", course(&KeloCourseSessionStatusV3::ended), "true", "false" },
        { "course sessionName", R"({"sessionName":"Quiz"})", course(&KeloCourseSessionStatusV3::sessionName),
            R"("Quiz")", "unset" },
        { "course dateAdded", R"({"dateAdded":7999})", course(&KeloCourseSessionStatusV3::dateAdded), "7",
            "0" },
    });
    // The counterpart of the "course type" row: the maker presets this type, whereas reading an
    // empty dictionary gives 0, so the two ways of getting a blank record are not interchangeable.
    EXPECT_EQ(KeloCourseSessionStatusV3::courseSessionStatus()->type(), kSessionTypeCourse);
}

TEST(SmallSessionRecords, RepliesSettingsAndLocalObjects)
{
    // The boolean reply has to say true outright; the two checks that follow show that an empty
    // reply and a new record both count as false.
    EXPECT_TRUE(
        BooleanResultResponse::booleanResultsResponseFromDictionary(parse(R"({"result":true})"))->result());
    EXPECT_FALSE(BooleanResultResponse::booleanResultsResponseFromDictionary(JsonDict::create())->result());
    EXPECT_FALSE(BooleanResultResponse::response()->result());

    // This record is built by its constructors instead of a static reader: one takes the JSON, the
    // other takes nothing and leaves the setting off.
    EXPECT_TRUE(KeloPushNotificationsSettingsV1(parse(R"({"notifyAttendanceSessionStarting":true})"))
                    .notifyAttendanceSessionStarting());
    EXPECT_FALSE(KeloPushNotificationsSettingsV1().notifyAttendanceSessionStarting());

    // Both values are run, because a record that ignored its argument would still pass with one of
    // them.
    for (const bool canContact : { true, false }) {
        const auto rating = RatingFeedbackRequestDataV1::ratingFeedbackRequest("Great", canContact, "4.2.1");
        // The platform is not an argument: the record fills it in itself, so it is the same text
        // wherever the test runs.
        EXPECT_EQ(rating->clientPlatform(), "iOS");
        EXPECT_EQ(rating->feedback(), "Great");
        EXPECT_EQ(rating->canContact(), canContact);
        EXPECT_EQ(rating->clientVersion(), "4.2.1");
    }
    // Even null texts leave the platform in place, so it does not depend on what the caller
    // supplies.
    EXPECT_EQ(RatingFeedbackRequestDataV1(QString(), false, QString()).clientPlatform(), "iOS");

    // A local session gets its identifier on construction, with no reply from the service. Two are
    // made side by side because a fixed identifier would pass the null check but fail the
    // comparison.
    const VantrySession first;
    const VantrySession second;
    EXPECT_FALSE(first.identifier().isNull());
    EXPECT_NE(first.identifier(), second.identifier());
    // Apart from the identifier a new session is blank, so the course and start date must be
    // tested before they are followed.
    EXPECT_FALSE(first.instructorCourse());
    EXPECT_FALSE(first.startDate());
    EXPECT_EQ(first.type(), 0u);

    const auto id = VantryID::identifierFromCString(kId);
    // An attachment can be made from an id and an address alone. Its length is then 0 and its
    // content type null, so a length of 0 here does not say that the image is empty.
    const VantryAttachmentPtr attachment = VantryAttachment::attachmentWithID(id, "https://host/a.jpg");
    EXPECT_EQ(attachment->identifier(), id);
    EXPECT_EQ(attachment->imageURL(), "https://host/a.jpg");
    EXPECT_EQ(attachment->contentLength(), 0u);
    EXPECT_TRUE(attachment->contentType().isNull());
    const VantryAttachment empty;
    // Unlike a new session, a new attachment makes no identifier of its own.
    EXPECT_FALSE(empty.identifier());
    // isNull() is stricter than isEmpty(): a text that was set to "" would fail here, so these
    // checks prove that nothing was assigned.
    EXPECT_TRUE(empty.imageURL().isNull());
    EXPECT_TRUE(empty.data().isNull());
}
