/*
 * Pins how the attendance records read their JSON, field by field, and how they are made from
 * arguments or from one another. The tables pair a record's reader with one getter through probe,
 * and checkRows compares the resulting text with the value expected for the row's JSON and with
 * the field's default. In these texts "unset" marks an absent value, which keeps it apart from
 * zero, false or an empty list. The later tests build records directly and check what is carried
 * over and what stays unset.
 */
#include "RecordFieldTable.h"

#include "records/AttendanceJoinRequest.h"
#include "records/AttendanceJoinResponse.h"
#include "records/TWCourseAttendanceInfoV1.h"
#include "records/TWCourseAttendanceSessionStatusV1.h"

using namespace RecordFieldTable;
using namespace Qt::Literals::StringLiterals;

namespace {

// Upper case on purpose: the rows feed lower-case identifiers, and a parsed identifier is shown in
// upper case. Text that was merely kept would stay lower case and fail the comparison.
constexpr char kIdText[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

// Folds the whole position into one text, accuracy/lat/lon, so that one table row covers three
// numbers. A request without a position gives "unset", which differs from a position of zeros,
// "0/0/0".
Text position(const AttendanceJoinRequest &request)
{
    if (!request.geo())
        return { u"unset"_s };
    const AttendanceGeolocationV1 &geo = *request.geo();
    return { show(geo.accuracy()) + u'/' + show(geo.lat()) + u'/' + show(geo.lon()) };
}

} // namespace

TEST(AttendanceRecords, ReadEachFieldAndItsDefault)
{
    // Fixes the reader and leaves the getter open, so a row names just the getter it tests. The
    // lambdas further down do the same for the other records.
    const auto status = [](auto getter) {
        return probe(&TWCourseAttendanceSessionStatusV1::courseAttendanceSessionStatusFromDictionary, getter);
    };
    // A row holds a label, the JSON to read, the probe, the text expected from that JSON and the
    // text expected as default. Here both ids come back quoted and unchanged, since this record
    // holds them as plain text.
    checkRows({
        // Kept as the text the service sent, not parsed into an identifier.
        { "courseId", R"({"courseId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            status(&TWCourseAttendanceSessionStatusV1::courseId), R"("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3")",
            "unset" },
        { "attendanceId", R"({"attendanceId":"att-1"})",
            status(&TWCourseAttendanceSessionStatusV1::attendanceId), R"("att-1")", "unset" },
        { "active", R"({"active":true})", status(&TWCourseAttendanceSessionStatusV1::active), "true",
            "false" },
    });

    const auto info
        = [](auto getter) { return probe(&TWCourseAttendanceInfoV1::attendanceInfoFromDictionary, getter); };
    // The two count rows share one JSON with different numbers, 3 and 12, so a reader that swapped
    // the keys would fail. Dates drop the fraction of a second, so 1999 milliseconds show as 1,
    // while timeElapsedMs keeps its fraction and stays 1500.5. A list shows as its length: "[2]"
    // for two participants, even though the first one is an empty dictionary.
    checkRows({
        { "active", R"({"active":true})", info(&TWCourseAttendanceInfoV1::active), "true", "false" },
        { "notCheckedInCount", R"({"notCheckedInCount":3,"checkedInCount":12})",
            info(&TWCourseAttendanceInfoV1::notCheckedInCount), "3", "0" },
        { "checkedInCount", R"({"notCheckedInCount":3,"checkedInCount":12})",
            info(&TWCourseAttendanceInfoV1::checkedInCount), "12", "0" },
        { "id", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            info(&TWCourseAttendanceInfoV1::identifier), kIdText, "unset" },
        // Attendance dates are always read: an absent one is the start of 1970.
        { "startDate", R"({"startDate":1999})", info(&TWCourseAttendanceInfoV1::startDate), "1", "0" },
        { "participants", R"({"participants":[{},{"firstName":"Ada"}]})",
            info(&TWCourseAttendanceInfoV1::participants), "[2]", "[0]" },
        { "timeElapsedMs", R"({"timeElapsedMs":1500.5})", info(&TWCourseAttendanceInfoV1::timeElapsedMs),
            "1500.5", "0" },
        { "notAttendingCount", R"({"notAttendingCount":2})",
            info(&TWCourseAttendanceInfoV1::notAttendingCount), "2", "0" },
    });

    const auto participant = [](auto getter) {
        return probe(&TWAttendanceSessionParticipantV1::attendanceParticipantFromDictionary, getter);
    };
    // The clicker id is kept as text, while userId is parsed and therefore shown in upper case. A
    // checkInDate of 2500 reads as 2 seconds, and an absent one as 0 rather than "unset".
    checkRows({
        { "nonRegisteredClickerId", R"({"nonRegisteredClickerId":"1A2B3C4D"})",
            participant(&TWAttendanceSessionParticipantV1::nonRegisteredClickerId), R"("1A2B3C4D")",
            "unset" },
        { "firstName", R"({"firstName":"Ada"})", participant(&TWAttendanceSessionParticipantV1::firstName),
            R"("Ada")", "unset" },
        { "lastName", R"({"lastName":"Lovelace"})", participant(&TWAttendanceSessionParticipantV1::lastName),
            R"("Lovelace")", "unset" },
        { "userId", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            participant(&TWAttendanceSessionParticipantV1::userId), kIdText, "unset" },
        { "attendanceStatus", R"({"attendanceStatus":"PRESENT"})",
            participant(&TWAttendanceSessionParticipantV1::attendanceStatus), R"("PRESENT")", "unset" },
        { "checkInDate", R"({"checkInDate":2500})",
            participant(&TWAttendanceSessionParticipantV1::checkInDate), "2", "0" },
    });

    const auto event = [](auto getter) {
        return probe(&TWAttendanceSessionCheckinEventV1::attendanceSessionCheckinEventFromDictionary, getter);
    };
    // Here attendanceId is parsed as an identifier, so "att-1" reads as unset, whereas the session
    // status above keeps the same text as it is. Keep this difference in mind before sharing code
    // between the two readers.
    checkRows({
        { "attendanceId", R"({"attendanceId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            event(&TWAttendanceSessionCheckinEventV1::attendanceId), kIdText, "unset" },
        { "attendanceId malformed", R"({"attendanceId":"att-1"})",
            event(&TWAttendanceSessionCheckinEventV1::attendanceId), "unset", "unset" },
        { "attendanceStatus", R"({"attendanceStatus":"EXCUSED"})",
            event(&TWAttendanceSessionCheckinEventV1::attendanceStatus), R"("EXCUSED")", "unset" },
        { "checkInDate", R"({"checkInDate":1999})", event(&TWAttendanceSessionCheckinEventV1::checkInDate),
            "1", "0" },
        { "firstName", R"({"firstName":"Ada"})", event(&TWAttendanceSessionCheckinEventV1::firstName),
            R"("Ada")", "unset" },
        { "lastName", R"({"lastName":"L"})", event(&TWAttendanceSessionCheckinEventV1::lastName), R"("L")",
            "unset" },
        { "userId", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            event(&TWAttendanceSessionCheckinEventV1::userId), kIdText, "unset" },
    });

    const auto join
        = [](auto getter) { return probe(&AttendanceJoinRequest::requestFromDictionary, getter); };
    // The values 5, 52.5 and -13.25 all differ and one is negative, so exchanged coordinates or a
    // lost sign would show up in the joined text.
    checkRows({
        { "auto", R"({"auto":true})", join(&AttendanceJoinRequest::autoFlag), "true", "false" },
        // The position is read also when "geo" is absent.
        { "geo", R"({"geo":{"accuracy":5,"lat":52.5,"lon":-13.25}})", join(position), "5/52.5/-13.25",
            "0/0/0" },
    });

    const auto response
        = [](auto getter) { return probe(&AttendanceJoinResponse::reseponseFromDictionary, getter); };
    // In the join response attendanceId is plain text again, so "att-1" survives here although the
    // check-in event rejects it.
    checkRows({
        { "attendanceId", R"({"attendanceId":"att-1"})", response(&AttendanceJoinResponse::attendanceId),
            R"("att-1")", "unset" },
        { "result", R"({"result":"OK"})", response(&AttendanceJoinResponse::result), R"("OK")", "unset" },
        { "method", R"({"method":"GEO"})", response(&AttendanceJoinResponse::method), R"("GEO")", "unset" },
    });
}

TEST(AttendanceRecords, ParticipantFromCheckInEventHasNoCheckInDate)
{
    // The two identifiers differ in their last digit, 3 for the attendance and 4 for the user, so
    // copying the wrong one into the participant would be noticed.
    const auto event
        = TWAttendanceSessionCheckinEventV1::attendanceSessionCheckinEventFromDictionary(parse(R"({
        "attendanceId": "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3", "attendanceStatus": "PRESENT", "checkInDate": 5000,
        "firstName": "Ada", "lastName": "Lovelace", "userId": "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f4"
    })"));
    const auto participant
        = TWAttendanceSessionParticipantV1::attendanceParticipantFromAttendanceSessionCheckinEvent(event);
    EXPECT_EQ(show(participant->firstName()), R"("Ada")");
    EXPECT_EQ(show(participant->lastName()), R"("Lovelace")");
    EXPECT_EQ(show(participant->userId()), "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F4");
    EXPECT_EQ(show(participant->attendanceStatus()), R"("PRESENT")");
    // The event does carry a checkInDate of 5000, yet the participant made from it has none. This
    // also differs from a participant read from JSON, where a missing date becomes 0.
    EXPECT_EQ(show(participant->checkInDate()), "unset");
    EXPECT_EQ(show(participant->nonRegisteredClickerId()), "unset");
    // An absent event gives a participant with nothing set rather than a crash.
    EXPECT_EQ(
        show(TWAttendanceSessionParticipantV1::attendanceParticipantFromAttendanceSessionCheckinEvent(nullptr)
                 ->userId()),
        "unset");
}

TEST(AttendanceRecords, Makers)
{
    // Course and attendance ids are both strings, so the compiler would accept them in the wrong
    // order; the distinct values c1 and a1 pin the order of the arguments.
    const TWCourseAttendanceSessionStatusV1 status(u"c1"_s, u"a1"_s, true);
    EXPECT_EQ(
        show(status.courseId()) + show(status.attendanceId()) + show(status.active()), R"("c1""a1"true)");

    // Argument order is flag, accuracy, latitude, longitude. All three numbers can be held exactly
    // in binary, so their text has no rounding noise.
    const AttendanceJoinRequestPtr request
        = AttendanceJoinRequest::requestWithAutoFlag(true, 2.5f, 52.5, 13.25);
    EXPECT_TRUE(request->autoFlag());
    EXPECT_EQ(show(position(*request)), "2.5/52.5/13.25");
    // The maker without arguments leaves the position null, while reading an empty dictionary
    // yields one filled with zeros.
    EXPECT_EQ(show(position(*AttendanceJoinRequest::attendanceJoinRequest())), "unset");
}
