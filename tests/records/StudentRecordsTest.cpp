/*
 * Checks how student course, activity and session records are read from JSON, what they hold when
 * values are absent or malformed, and what the course writer turns them back into. Text goes
 * through parse into a tree, a static reader builds the record from it, and the getters or the
 * writer are compared with expected results. Single fields are covered by rows given to checkRows,
 * where a probe ties one reader to one getter. Each test builds its own records, so no order
 * between tests is needed.
 */
#include "RecordFieldTable.h"

#include "records/KeloStudentCourseList.h"
#include "records/StudentActivityParticipationDetailsResponseV1.h"
#include "records/StudentCourseActivityStatusResponseV1.h"
#include "records/StudentSessionParticipationHistoryResponseV1.h"

using namespace RecordFieldTable;

namespace {

// Lower case on purpose: the writer is expected to give the same identifier back in upper case.
constexpr char kInstitution[] = "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3";

// Collects the names in the order of the vector, so a whole ordering can be compared in one
// expectation.
QStringList names(const std::vector<StudentSessionParticipationDataV1Ptr> &sessions)
{
    QStringList result;
    for (const auto &s : sessions)
        result << s->sessionName();
    return result;
}

} // namespace

TEST(KeloStudentCourseV2, ReadsAndWritesBack)
{
    // Dates are milliseconds in the JSON and seconds in the record, so 1500 becomes 1.5. "name" is
    // left out to show what an absent text reads as.
    const JsonValue tree = parse(QStringLiteral(R"({"courseId": "PHY-101", "endDate": 2500, "id": "course-1",
        "institutionId": "%1", "institutionName": "Uni", "instructorName": "Dr. Who",
        "meetingTimes": [1500, 86400000], "startDate": 1500, "term": "Fall", "userId": "u-1"})")
                                     .arg(QLatin1String(kInstitution))
                                     .toUtf8());
    const KeloStudentCourseV2Ptr course = KeloStudentCourseV2::setupCourseFromDictionary(tree);
    EXPECT_EQ(course->startDate()->timeIntervalSince1970(), 1.5) << "the fraction is kept";
    EXPECT_EQ(course->meetingTimes()->at(0).timeIntervalSince1970(), 1.5);
    EXPECT_EQ(show(course->name()), R"("")") << "missing: the empty default stays";
    // The written text differs from the input in two places: the identifier is in upper case, and
    // "name" appears as an empty text although the input had none. The dates return to the same
    // milliseconds, 1.5 seconds becoming 1500 again.
    EXPECT_EQ(written(KeloStudentCourseV2::dictionaryFromCourse(course)),
        R"({"courseId":"PHY-101","endDate":2500,"id":"course-1","institutionId":"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3",)"
        R"("institutionName":"Uni","instructorName":"Dr. Who","meetingTimes":[1500,86400000],"name":"","startDate":1500,)"
        R"("term":"Fall","userId":"u-1"})");
}

TEST(KeloStudentCourseV2, WriterWritesEmptyTextsAndLeavesOutWhatIsUnset)
{
    // A new course: every text written as "", no dates, no institution and no meeting times.
    EXPECT_EQ(written(KeloStudentCourseV2::dictionaryFromCourse(KeloStudentCourseV2::course())),
        R"({"courseId":"","id":"","institutionName":"","instructorName":"","name":"","term":"","userId":""})");
    // A malformed identifier does not fail the whole course; only that field stays unset. Both it
    // and the empty list of meeting times are then left out by the writer, so an empty list does
    // not survive a round trip as an empty list.
    const KeloStudentCourseV2Ptr malformed = KeloStudentCourseV2::setupCourseFromDictionary(
        parse(R"({"institutionId": "nope", "meetingTimes": []})"));
    EXPECT_FALSE(malformed->institutionId());
    const JsonDictPtr d = KeloStudentCourseV2::dictionaryFromCourse(malformed);
    EXPECT_FALSE(d->contains(STUDENT_COURSE_INSTITUTION_ID_KEY));
    EXPECT_FALSE(d->contains(STUDENT_COURSE_MEETING_TIMES_KEY));
    EXPECT_FALSE(KeloStudentCourseV2::dictionaryFromCourse(nullptr));
}

TEST(KeloStudentCourseList, SetupAndCaseInsensitiveLookup)
{
    const KeloStudentCourseListPtr list = KeloStudentCourseList::studentCourseList();
    // Taken before the list is filled, so the later checks show that a holder of this vector sees
    // each refill.
    const KeloStudentCourseVectorPtr held = list->courses();
    // The first two ids differ only in case, which makes them duplicates for the lookup. The first
    // in reply order has to win, even when the text asked for matches the second exactly.
    list->setupCoursesFromDictionary(parse(R"({"courses": [{"id": "abc-1", "name": "First"},
        {"id": "ABC-1", "name": "Second"}, {"id": "xyz", "name": "Third"}]})"));
    ASSERT_EQ(held->size(), 3u) << "refilled in place";
    EXPECT_EQ(list->courses(), held);

    // A null name means that no course may be found. "abc" is only the beginning of "abc-1", so it
    // shows that the whole id has to match.
    struct Case {
        const char *id;
        const char *name;
    } cases[] = { { "abc-1", "First" }, { "ABC-1", "First" }, { "Abc-1", "First" }, { "XYZ", "Third" },
        { "abc", nullptr } };
    for (const Case &c : cases) {
        const KeloStudentCourseV2Ptr found = list->courseForCourseId(QString::fromLatin1(c.id));
        // Both sides turn a missing course into "none", so a failed lookup shows up as a readable
        // mismatch instead of a null access.
        EXPECT_EQ(found ? found->name().toStdString() : std::string("none"), c.name ? c.name : "none")
            << c.id;
    }
    EXPECT_FALSE(list->courseForCourseId(QString()));

    // An absent "courses" key and an empty list mean different things: the first keeps the three
    // courses already held, the second clears them.
    list->setupCoursesFromDictionary(parse(R"({"other": []})"));
    EXPECT_EQ(held->size(), 3u) << "nothing happens without \"courses\"";
    list->setupCoursesFromDictionary(parse(R"({"courses": []})"));
    EXPECT_TRUE(held->empty());
}

TEST(CourseActivityStatusDataV1, EqualByActivityId)
{
    const auto read
        = [](const char *json) { return CourseActivityStatusDataV1::dataFromDictionary(parse(json)); };
    // The first two records share an id but differ in name and in their flags, and still count as
    // equal. Equality therefore tells which activity a record is about, not whether its contents
    // have changed.
    const auto a = read(R"({"activityId": "act-1", "activityName": "Poll", "open": true})");
    const auto b = read(R"({"activityId": "act-1", "activityName": "Other", "ended": true})");
    const auto c = read(R"({"activityId": "act-2"})");
    EXPECT_TRUE(a->isEqualToCourseActivityStatusData(b));
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(a->isEqualToCourseActivityStatusData(c));
    EXPECT_FALSE(a->isEqualToCourseActivityStatusData(nullptr));

    const auto activity
        = [](auto getter) { return probe(&CourseActivityStatusDataV1::dataFromDictionary, getter); };
    // A date of 1500 is expected as 1 here, so the fraction of a second is dropped, unlike the
    // course dates above. An absent dateAdded reads as 0 rather than unset, so it can't be told
    // from a date at the epoch.
    checkRows({
        { "activityName", R"({"activityName":"Poll"})", activity(&CourseActivityStatusDataV1::activityName),
            R"("Poll")", "unset" },
        { "type", R"({"type":"ATTENDANCE"})", activity(&CourseActivityStatusDataV1::type), R"("ATTENDANCE")",
            "unset" },
        { "userJoinedActivity", R"({"userJoinedActivity":true})",
            activity(&CourseActivityStatusDataV1::userJoinedActivity), "true", "false" },
        { "dateAdded", R"({"dateAdded":1500})", activity(&CourseActivityStatusDataV1::dateAdded), "1", "0" },
        { "activityList", R"({"courseId":"c","activityList":[{},{}]})",
            probe(&StudentCourseActivityStatusResponseV1::responseFromDictionary,
                &StudentCourseActivityStatusResponseV1::activityList),
            "[2]", "[0]" },
    });
}

TEST(StudentSessionParticipationHistoryResponseV1, SortsBySessionDate)
{
    // The sessions are given as middle, late, early, so neither sort direction matches the order
    // of the reply.
    const StudentSessionParticipationHistoryResponseV1Ptr history
        = StudentSessionParticipationHistoryResponseV1::responseFromDictionary(parse(R"({
            "attendanceSessionsAttended": 2, "attendanceSessionsPercentage": 66.5, "attendanceSessionsTotal": 3,
            "userId": "u", "courseId": "c",
            "sessions": [{"sessionName": "Mid", "sessionDate": 2000000, "participated": true},
                         {"sessionName": "Late", "sessionDate": 3000000},
                         {"sessionName": "Early", "sessionDate": 1000000, "participated": true}]})"));
    EXPECT_EQ(history->attendanceSessionsAttended(), 2);
    EXPECT_EQ(history->attendanceSessionsPercentage(), 66.5);
    EXPECT_EQ(history->attendanceSessionsTotal(), 3);
    EXPECT_EQ(history->userId(), "u");
    // Reading keeps the order of the reply; sorting happens only when asked for, and it reorders
    // the record's own list.
    EXPECT_EQ(names(history->sessions()), QStringList({ "Mid", "Late", "Early" }));

    history->sortBySessionDateWithAscending(true);
    EXPECT_EQ(names(history->sessions()), QStringList({ "Early", "Mid", "Late" }));
    history->sortBySessionDateWithAscending(false);
    EXPECT_EQ(names(history->sessions()), QStringList({ "Late", "Mid", "Early" }));

    // After the descending sort the first entry is Late and the last is Early. The comparison is
    // negative when the left session is earlier, whichever way the list was last sorted.
    const auto &s = history->sessions();
    EXPECT_TRUE(s[2]->compare(*s[0]) < 0);
    EXPECT_TRUE(s[0]->compare(*s[2]) > 0);
    EXPECT_TRUE(s[1]->compare(*s[1]) == 0);
}

TEST(StudentActivityParticipationDetails, DatesAndList)
{
    const auto item = [](auto getter) {
        return probe(&StudentActivityParticipationDetailsItemV1::dataFromDictionary, getter);
    };
    // The date fields differ when absent: startDate falls back to 0, while endDate and
    // participationDate stay unset. An explicit null gives the same result as a missing key.
    // Fractions are dropped, so 2500 milliseconds give 2 seconds.
    checkRows({
        { "startDate", R"({"startDate":2500})", item(&StudentActivityParticipationDetailsItemV1::startDate),
            "2", "0" },
        { "endDate", R"({"endDate":2500})", item(&StudentActivityParticipationDetailsItemV1::endDate), "2",
            "unset" },
        { "endDate null", R"({"endDate":null})", item(&StudentActivityParticipationDetailsItemV1::endDate),
            "unset", "unset" },
        { "participationDate", R"({"participationDate":1000})",
            item(&StudentActivityParticipationDetailsItemV1::participationDate), "1", "unset" },
        { "participationDate null", R"({"participationDate":null})",
            item(&StudentActivityParticipationDetailsItemV1::participationDate), "unset", "unset" },
        { "sessionId", R"({"sessionId":"s-1"})", item(&StudentActivityParticipationDetailsItemV1::sessionId),
            R"("s-1")", "unset" },
        { "joinable", R"({"joinable":true})", item(&StudentActivityParticipationDetailsItemV1::joinable),
            "true", "false" },
        { "activitiesList", R"({"userId":"u","activitiesList":[{}]})",
            probe(&StudentActivityParticipationDetailsResponseV1::responseFromDictionary,
                &StudentActivityParticipationDetailsResponseV1::activitiesList),
            "[1]", "[0]" },
    });
}
