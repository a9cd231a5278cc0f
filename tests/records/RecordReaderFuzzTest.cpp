// Random value trees fed to every record reader: whatever kind of value stands where another is
// expected (a list for a text, a text for a number, deep nesting, a list for the whole reply),
// a reader must neither crash nor throw, and what a writer makes of the record must be JSON.
//
// To cover another reader, add one line to `readerTable()`: its name, a seed reply that holds the
// record's keys (the fuzzer mutates it, so the reader's own keys get the odd values), and the call.

#include "core/RecordConventions.h"
#include "core/VantryJSON.h"
#include "records/AttendanceJoinRequest.h"
#include "records/AttendanceJoinResponse.h"
#include "records/BooleanResultResponse.h"
#include "records/KeloAllUserSettingsV1.h"
#include "records/KeloAnswerUpdate.h"
#include "records/KeloAutoLoginResponse.h"
#include "records/KeloClicker.h"
#include "records/KeloCourse.h"
#include "records/KeloCourseBlockingStudentsResponseV1.h"
#include "records/KeloCourseSessionStatusV3.h"
#include "records/KeloCreateQuizzingSessionResponseV1.h"
#include "records/KeloLoginResponseV1.h"
#include "records/KeloParticipantAnswer.h"
#include "records/KeloProfileV2.h"
#include "records/KeloProgressDownload.h"
#include "records/KeloPushNotificationsSettingsV1.h"
#include "records/KeloQuestionListV4.h"
#include "records/KeloQuizCountResponseV1.h"
#include "records/KeloQuizV1.h"
#include "records/KeloQuizzingEnabledResponseV1.h"
#include "records/KeloRoster.h"
#include "records/KeloScoreSettings.h"
#include "records/KeloSessionInfoV2.h"
#include "records/KeloSessionResultsV1.h"
#include "records/KeloSessionStatusV1.h"
#include "records/KeloStudentCourseList.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "records/LtiTokenAutoLoginResponse.h"
#include "records/ParticipantJoinEvent.h"
#include "records/PastSessionListV3.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "records/SessionStatusResponse.h"
#include "records/StudentActivityParticipationDetailsResponseV1.h"
#include "records/StudentCourseActivityStatusResponseV1.h"
#include "records/StudentSessionParticipationHistoryResponseV1.h"
#include "records/TWCourseAttendanceInfoV1.h"
#include "records/TWCourseAttendanceSessionStatusV1.h"
#include "records/TargetGradedResponseV1.h"
#include "records/TargetUpdateResponse.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// One reader under test. The name does double duty: it labels failures, and its hash seeds the
// random generator, so renaming an entry gives it different trees.
struct ReaderEntry {
    const char *name;
    // Must parse to a JSON object, as both tests assert. Its keys matter more than its values: the
    // fuzzer picks from the keys at every level, while the nesting test goes through the top-level
    // ones.
    const char *seed;
    // Takes a value of whatever kind, not only a dictionary. What the reader returns is dropped
    // unless the entry passes it on to a writer, a copy or a lookup.
    std::function<void(const JsonValue &)> read;
};

// What a writer made must come out as JSON that reads back.
void expectJson(const JsonDictPtr &written)
{
    // A writer may answer with no dictionary at all; that is accepted, and only an actual result
    // has to survive the round trip.
    if (!written)
        return;
    const QByteArray text = VantryJSON::toJSONData(written);
    VantryError error;
    // Reading back as a dictionary is the whole check; values are not compared with the record's.
    // The message is cut to 200 bytes because fuzzed texts can be long.
    EXPECT_TRUE(VantryJSON::loadFromJSON(text, &error).isDictionary()) << text.left(200).toStdString();
}

// The same identifier the seeds use, so the `PastSessionListV3` entry, which looks a session up by
// it, has a match in the unchanged seed.
constexpr char kId[] = "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3";

// One line per reader.
// clang-format off
const std::vector<ReaderEntry> &readerTable()
{
    // Built on the first call and shared by both tests. Entries that call something on the result,
    // such as `->copy()` for `GeometryV1`, also demand that the reader returns a record for every
    // tree, since a null would be dereferenced. Readers that take an array get the tree twice in a
    // new list, so two elements share the same nested values. `QuestionGradeUpdateRequest` is
    // filled through its constructor, with `dictionaryOrEmpty` standing in front so that a tree of
    // another kind can still be looked into.
    static const std::vector<ReaderEntry> table = {
        { "KeloCourse", R"({"associatedClickers":[{"remoteId":"A","registered":true,"userId":"u"}],"conflictClickers":{"k":{"remoteId":"A","conflictType":"t","conflictUsers":["u"],"curOwner":"u"}},"courseId":"c","dateAdded":1,"endDate":1,"dateArchived":1,"id":"i","institutionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","institutionName":"n","instructorName":"n","meetingTimes":[1],"name":"n","roster":[{}],"searchNames":["s"],"settings":{"baseDisplayMode":1,"baseFrequencyCode1":"A","baseFrequencyCode2":"B","doScreenCapture":1,"screenshotVisibility":"SHOW_NEVER","pollingTimerType":"UP","pollingTimerSecs":5},"startDate":1,"term":"t","userId":"u","quizSettings":{"defaultPointsPerQuestion":1}})", [](const JsonValue &t) { expectJson(KeloCourse::dictionaryFromCourse(KeloCourse::setupCourseFromDictionary(t))); } },
        { "KeloCourseSettings", R"({"baseDisplayMode":1,"baseFrequencyCode1":"A","doScreenCapture":1,"pollingTimerSecs":5})", [](const JsonValue &t) { KeloCourseSettings::fromDictionary(t); } },
        { "KeloAssociatedClicker", R"({"remoteId":"A","registered":true,"userId":"u"})", [](const JsonValue &t) { KeloAssociatedClicker::fromDictionary(t); } },
        { "KeloClickerConflict", R"({"clickerId":"A","conflictType":"t","conflictUsers":["u"],"curOwner":"u"})", [](const JsonValue &t) { KeloClickerConflict::fromDictionary(t, ROSTER_CLICKER_CONFLICT_CLICKER_ID_KEY); } },
        { "KeloScoreSettings", R"({"participantEarnPoints":1,"participantDropSelection":2,"pointsCorrectResponse":1,"pointsResponding":0})", [](const JsonValue &t) { KeloScoreSettings::scoreSettingsFromScoreSettings(KeloScoreSettings::setupScoreSettingsFromDictionary(t)); } },
        { "KeloQuizSettingsV1", R"({"defaultPointsPerQuestion":1})", [](const JsonValue &t) { expectJson(KeloQuizSettingsV1::dictionaryFromQuizSettings(KeloQuizSettingsV1::quizSettingsFromDictionary(t))); } },
        { "KeloClicker", R"({"clickerId":"A","dateRegistered":1500})", [](const JsonValue &t) { expectJson(KeloClicker::dictionaryFromKeloClicker(KeloClicker::keloClickerFromDictionary(t))); } },
        { "KeloRoster", R"({"maxPossiblePoints":1,"qdrGatewayData":{"a":1},"rosterEntries":[{"lastName":"b","clickerConflicts":[{"clickerId":"A"}],"clickerIds":["A"]},{"lastName":"a"}]})", [](const JsonValue &t) { KeloRoster roster; roster.setupRosterFromDictionary(t); (void)roster.description(); } },
        { "KeloParticipant", R"({"blockedUser":1,"clickerConflicts":[{"clickerId":"A"}],"clickerIds":["A"],"email":"e","firstName":"f","qdrGatewayGradeReturnEnabled":true,"id":"i","totalEarnedPoints":1,"lastName":"l","nonRegisteredClickerId":"n","studentId":"s","userAssociatedViaQdrGateway":true,"maxPossiblePoints":1,"selfRemoved":true})", [](const JsonValue &t) { KeloParticipant::fromDictionary(t); } },
        { "KeloCourseBlockingStudentsResponseV1", R"({"userList":[{"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","blocked":true}]})", [](const JsonValue &t) { KeloCourseBlockingStudentsResponseV1::courseBlockingResponseFromDictionary(t); } },
        { "KeloQuizV1", R"({"name":"n","courseId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","startDate":1,"endDate":1,"numberOfQuestions":1,"pointsPerQuestion":1,"defaultQuestionType":1,"utcOffset":"+01:00"})", [](const JsonValue &t) { KeloQuizV1::quizFromDictionary(t); } },
        { "KeloCreateQuizzingSessionResponseV1", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", [](const JsonValue &t) { KeloCreateQuizzingSessionResponseV1::createQuizzingSessionResponseFromDictionary(t); } },
        { "KeloQuizCountResponseV1", R"({"count":1})", [](const JsonValue &t) { KeloQuizCountResponseV1::quizCountResponseFromDictionary(t); } },
        { "KeloQuizzingEnabledResponseV1", R"({"enabled":true})", [](const JsonValue &t) { KeloQuizzingEnabledResponseV1::quizzingEnabledResponseFromDictionary(t); } },
        { "TWCourseAttendanceSessionStatusV1", R"({"courseId":"c","attendanceId":"a","active":true})", [](const JsonValue &t) { TWCourseAttendanceSessionStatusV1::courseAttendanceSessionStatusFromDictionary(t); } },
        { "TWCourseAttendanceInfoV1", R"({"active":true,"notCheckedInCount":1,"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","startDate":1,"participants":[{"firstName":"f","userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","checkInDate":1}],"timeElapsedMs":1,"checkedInCount":1,"notAttendingCount":1})", [](const JsonValue &t) { TWCourseAttendanceInfoV1::attendanceInfoFromDictionary(t); } },
        { "TWAttendanceSessionCheckinEventV1", R"({"attendanceId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","attendanceStatus":"PRESENT","checkInDate":1,"firstName":"f","lastName":"l","userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", [](const JsonValue &t) { TWAttendanceSessionParticipantV1::attendanceParticipantFromAttendanceSessionCheckinEvent(TWAttendanceSessionCheckinEventV1::attendanceSessionCheckinEventFromDictionary(t)); } },
        { "AttendanceJoinRequest", R"({"auto":true,"geo":{"accuracy":1,"lat":1,"lon":1}})", [](const JsonValue &t) { AttendanceJoinRequest::requestFromDictionary(t); } },
        { "AttendanceJoinResponse", R"({"attendanceId":"a","result":"r","method":"m"})", [](const JsonValue &t) { AttendanceJoinResponse::reseponseFromDictionary(t); } },
        { "KeloLoginResponseV1", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","firstName":"f","firstTimeUser":true,"remoteId":"r","seckey":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", [](const JsonValue &t) { KeloLoginResponseV1::loginResponseFromDictionary(t); } },
        { "LtiTokenAutoLoginResponse", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","impersonatorUserId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", [](const JsonValue &t) { expectJson(LtiTokenAutoLoginResponse(t).toDictionary()); } },
        { "KeloAutoLoginResponse", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","clickerId":"c","impersonating":true,"impersonationExpirationDate":1})", [](const JsonValue &t) { KeloAutoLoginResponse response(t); } },
        { "KeloProfileV2", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","dateAdded":1,"institutionName":"i","institutionId":"i","courseCount":1,"registeredClickers":[{"clickerId":"A","dateRegistered":1}]})", [](const JsonValue &t) { KeloProfileV2::profileFromDictionary(t); } },
        { "KeloAllUserSettingsV1", R"({"resultsWarningMessageHidden":true})", [](const JsonValue &t) { expectJson(KeloAllUserSettingsV1::dictionaryWithAllUserSettings(KeloAllUserSettingsV1::allUserSettingsFromDictionary(t))); } },
        { "KeloUpdateCheckResponseV2", R"({"platform":"p","version":"v","versionCompare":1,"optional":true,"notesURL":"u","keloWinLauncherHash":"h"})", [](const JsonValue &t) { expectJson(KeloUpdateCheckResponseV2(t).toDictionary()); } },
        { "KeloProgressDownload", R"({"format":"f","extension":"e","description":"d","category":"c","defaultFilename":"n"})", [](const JsonValue &t) { (void)KeloProgressDownload(t).copy(); } },
        { "TargetDataV1", R"({"correctLocations":[{"geometry":{"className":"KELO_Polygon","coordinates":[{"index":0,"x":0.5,"y":0.5}]}}],"gradedAnswers":[{"answerId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","answerGraded":true,"answerLocations":[{"index":0,"x":0.5,"y":0.5,"answerCorrect":true}]}]})", [](const JsonValue &t) { (void)TargetDataV1::targetDataWithDictionary(t)->copy(); } },
        { "TargetGradeLocationV1", R"({"geometry":{"className":"KELO_Polygon","coordinates":[{"index":0,"x":0.5,"y":0.5}]}})", [](const JsonValue &t) { (void)TargetGradeLocationV1::locationFromDictionary(t)->copy(); } },
        { "GeometryV1", R"({"className":"KELO_Polygon","coordinates":[{"index":0,"x":0.5,"y":0.5}]})", [](const JsonValue &t) { (void)GeometryV1::geometryFromDictionary(t)->copy(); } },
        { "PointV1", R"({"index":0,"x":0.5,"y":0.5})", [](const JsonValue &t) { expectJson(PointV1::pointFromDictionary(t)->dictionaryFromPoint()); } },
        { "TargetGradedAnswerV1", R"({"answerId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","userId":"u","answerGraded":true,"answerLocations":[{"index":0,"x":0.5,"y":0.5,"answerCorrect":true}]})", [](const JsonValue &t) { (void)TargetGradedAnswerV1::gradedAnswerFromDictionary(t)->copy(); } },
        { "TargetGradedAnswerPointV1", R"({"index":0,"x":0.5,"y":0.5,"answerCorrect":true})", [](const JsonValue &t) { (void)TargetGradedAnswerPointV1::answerPointFromDictionary(t)->copy(); } },
        { "TargetGradedResponseV1", R"({"questionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","correctLocations":[{}],"gradedAnswers":[{}]})", [](const JsonValue &t) { TargetGradedResponseV1::targetGradedResponseFromDictionary(t); } },
        { "TargetUpdateResponse", R"({"questionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","targetData":{"correctLocations":[{"geometry":{}}],"gradedAnswers":[{}]}})", [](const JsonValue &t) { TargetUpdateResponse::targetUpdateResponseFromDictionary(t); } },
        { "KeloAnswerUpdate", R"({"questionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","count":1,"questionAnswerBuckets":{"k":{"bucketLabel":"A","countValue":1}},"userAnswers":[{"userId":"u"}],"targetGradedAnswers":[{}]})", [](const JsonValue &t) { KeloAnswerUpdate::answerUpdateFromDictionary(t); } },
        { "KeloParticipantInfoListV2", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","name":"n","dateAdded":1,"slot":1,"dateUpdated":1,"assessmentSubmitted":true,"assessmentSubmittedDate":1,"questionsAnswered":1,"questionPointer":1,"connected":true})", [](const JsonValue &t) { KeloParticipantInfoListV2::participantListFromArray(JsonList::create({ t, t })); } },
        { "ParticipantJoinEvent", R"({"name":"n","userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", [](const JsonValue &t) { ParticipantJoinEvent event(t); } },
        { "KeloParticipantAnswer", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","questionType":1,"answerData":["a"],"rawAnswer":"A","evalNumericAnswer":1,"valid":true,"dateAdded":1,"targetAnswerLocations":[{"x":1}],"answerDate":1,"answerRegister":["r"],"correct":true})", [](const JsonValue &t) { KeloParticipantAnswer::answerFromDictionary(t); } },
        { "KeloSessionInfoV2", R"({"session":{"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","type":2,"sessionName":"s","endDate":1,"defaultPointsPerQuestion":1,"ended":true},"questions":[{"correctAnswerData":["A"],"questionAnswerBuckets":{"k":{"bucketLabel":"B","countValue":1}},"answerScoring":[{"answerKey":"A","answerScore":1}],"targetData":{"correctLocations":[{}]}}],"participants":[{"name":"n"}]})", [](const JsonValue &t) { KeloSessionInfoV2::sessionInfoFromDictionary(t); } },
        { "KeloQuestionV5", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","dateAdded":1,"endDate":1,"correctAnswerData":["A",1],"questionAnswerBuckets":{"k":{"bucketLabel":"B","countValue":1},"n":{"bucketLabel":1}},"correctAnswerOther":true,"answerScoring":[{"answerKey":"A","answerScore":1}],"targetData":{"correctLocations":[{}]},"attachments":[{}],"questionType":5,"answerLengthLimit":140,"answerSignificant":8,"imageURL":"u","maxPointsPossible":1,"instructorFeedback":"f"})", [](const JsonValue &t) { KeloQuestionListV5::questionListFromArray(JsonList::create({ t, t })); } },
        { "QuestionGradeUpdateRequest", R"({"correctAnswerData":["B","Other"],"scores":{"A":2,"b":0.5}})", [](const JsonValue &t) { const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(t); expectJson(QuestionGradeUpdateRequest(d->value(u"correctAnswerData"_s).toList(), true, d->value(u"scores"_s).toDictionary()) .toDictionary()); } },
        { "PastSessionListV3", R"({"sessions":[{"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","courseId":"c","type":2,"sessionName":"s","questionCount":1,"dateAdded":1,"endDate":1,"resultsViewable":true}]})", [](const JsonValue &t) { PastSessionListV3::sessionHistoryListFromDictionary(t)->sessionFromSessionListWithSessionId(VantryID::identifierFromCString(kId)); } },
        { "KeloQuestionV4", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","dateAdded":1,"endDate":1,"correctAnswerData":["A",1],"questionAnswerBuckets":{"k":{"bucketLabel":"a","countValue":1}},"answerScoring":[{"answerKey":"A","answerScore":1}],"targetAnswerLocations":[{"index":1,"x":0.5}],"attachmentHidden":true,"questionType":5,"answerLengthLimit":140,"instructorFeedback":"f","resultsViewable":true})", [](const JsonValue &t) { KeloQuestionListV4::questionListFromArray(JsonList::create({ t, t })); } },
        { "KeloSessionResultsV1", R"({"sessionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","startDate":1,"endDate":1,"sessionName":"s","type":2,"users":[{"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","dateSubmitted":1,"answers":[{"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","dateSubmitted":1,"questionNumber":1,"rawAnswer":"a","valid":true,"scoring":1}],"correctCount":1,"earnedPoints":1}],"questionCount":1,"maxPointsPossible":1,"avgEarnedPoints":1})", [](const JsonValue &t) { KeloSessionResultsV1::sessionResultsFromDictionary(t); } },
        { "KeloSessionStatusV1", R"({"sessionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","type":2,"createDate":1,"startDate":1,"endDate":1,"timeRemainingMs":1,"timeElapsedMs":1,"active":true,"open":true,"end":true})", [](const JsonValue &t) { KeloSessionStatusV1::sessionStatusFromDictionary(t); } },
        { "SessionStatusResponse", R"({"active":true,"facilitatorConnected":true,"type":2,"timeElapsedMs":1,"timeRemainingMs":1,"sessionId":"s","createDate":1,"startDate":1,"endDate":1})", [](const JsonValue &t) { SessionStatusResponse::SessionStatusResponseFromDictionary(t); } },
        { "KeloCourseSessionStatusV3", R"({"courseId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","sessionId":"s","type":3,"assessmentSubmittedDate":1,"active":true,"sessionName":"s","dateAdded":1})", [](const JsonValue &t) { KeloCourseSessionStatusV3::courseSessionStatusFromDictionary(t); } },
        { "BooleanResultResponse", R"({"result":true})", [](const JsonValue &t) { BooleanResultResponse::booleanResultsResponseFromDictionary(t); } },
        { "KeloPushNotificationsSettingsV1", R"({"notifyAttendanceSessionStarting":true})", [](const JsonValue &t) { KeloPushNotificationsSettingsV1 settings(t); } },
        { "KeloStudentCourseList", R"({"courses":[{"courseId":"c","endDate":1,"id":"i","institutionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","institutionName":"n","instructorName":"n","meetingTimes":[1],"name":"n","startDate":1,"term":"t","userId":"u"}]})", [](const JsonValue &t) { const KeloStudentCourseListPtr list = KeloStudentCourseList::studentCourseList(); list->setupCoursesFromDictionary(t); for (const KeloStudentCourseV2Ptr &course : *list->courses()) expectJson(KeloStudentCourseV2::dictionaryFromCourse(course)); list->courseForCourseId(u"I"_s); } },
        { "StudentCourseActivityStatusResponseV1", R"({"courseId":"c","activityList":[{"activityId":"a","activityName":"n","type":"t","open":true,"ended":true,"userJoinedActivity":true,"dateAdded":1}]})", [](const JsonValue &t) { StudentCourseActivityStatusResponseV1::responseFromDictionary(t); } },
        { "StudentSessionParticipationHistoryResponseV1", R"({"attendanceSessionsAttended":1,"sessions":[{"sessionName":"s","sessionDisplayType":"d","courseId":"c","sessionDate":2,"participated":true},{"sessionDate":1}],"attendanceSessionsPercentage":50,"attendanceSessionsTotal":2,"userId":"u","courseId":"c"})", [](const JsonValue &t) { StudentSessionParticipationHistoryResponseV1::responseFromDictionary(t) ->sortBySessionDateWithAscending(false); } },
        { "StudentActivityParticipationDetailsResponseV1", R"({"userId":"u","courseId":"c","activitiesList":[{"sessionName":"s","sessionId":"i","sessionDisplayType":"d","startDate":1,"endDate":1,"participationDate":1,"participated":true,"joinable":true}]})", [](const JsonValue &t) { StudentActivityParticipationDetailsResponseV1::responseFromDictionary(t); } },
    };
    return table;
}
// clang-format on

// Mutates a seed tree into odd ones: values of every kind in every place, keys dropped and
// added, lists and dictionaries nested inside each other.
class TreeFuzzer {
public:
    // Keys are gathered once, from the seed as it stands now. All choices made through `pick`
    // follow from `rngSeed`, so the order of calls on one fuzzer decides which tree comes out.
    TreeFuzzer(const JsonValue &seed, uint64_t rngSeed)
        : m_rng(rngSeed)
    {
        collectKeys(seed);
        // Two keys are there whatever the seed holds, so `pickKey` has something to choose from
        // even for an empty object. The second is a null text, to try readers on a key without
        // characters.
        m_keys << u"x"_s << QString();
    }

    // Walks the value and builds a changed copy: dictionaries and lists are made anew, so the
    // seed's own containers are not altered and can serve for the next tree.
    JsonValue mutate(const JsonValue &value, int depth = 0)
    {
        // One node in eight is thrown away whole, at depth 0 the entire reply. Below depth 6 this
        // happens without a draw, and as `randomTree` gives only leaves that far down, it also
        // ends the recursion.
        if (depth > 6 || chance(8))
            return randomTree(depth);
        // `toDictionary()` gives null for values of other kinds, so the tests for dictionary and
        // list also sort out the leaves, which fall through to the last line.
        if (const JsonDictPtr dict = value.toDictionary()) {
            auto out = JsonDict::create();
            for (const auto &[key, element] : *dict) {
                // One key in ten is left out, so readers meet missing fields next to odd ones.
                if (!chance(10))
                    out->insert(key, mutate(element, depth + 1));
            }
            // The key may come from another level of the seed, or be one already present here, so
            // known names turn up in places where a reader does not expect them.
            if (chance(5))
                out->insert(pickKey(), randomTree(depth + 1));
            return out;
        }
        if (const JsonListPtr list = value.toList()) {
            auto out = JsonList::create();
            for (const JsonValue &element : *list)
                out->append(mutate(element, depth + 1));
            // Lists lose no elements, but one in five gains an extra one of random kind, which
            // breaks up lists whose elements are otherwise alike.
            if (chance(5))
                out->append(randomTree(depth + 1));
            return out;
        }
        // Together with the one in eight above, a leaf is replaced in about 5 of 12 cases (1/8 +
        // 7/8 × 1/3). Enough of the seed stays intact for a reader to get past its first fields.
        return chance(3) ? randomTree(depth) : value;
    }

    // Makes a value from scratch, without looking at what stood in its place. Only `depth` limits
    // the growth.
    JsonValue randomTree(int depth)
    {
        // Down to depth 4, three draws in five give a leaf, one a dictionary and one a list. From
        // depth 5 on only 0 to 2 can be drawn, which are all leaves, so the tree cannot grow
        // further.
        switch (pick(depth > 4 ? 3 : 5)) {
        case 0:
        case 1:
        case 2:
            return randomLeaf();
        case 3: {
            auto dict = JsonDict::create();
            // Zero to four entries, so empty dictionaries occur too. Keys are drawn independently,
            // and the same one may come up twice.
            for (int i = pick(5); i > 0; --i)
                dict->insert(pickKey(), randomTree(depth + 1));
            return dict;
        }
        default: {
            auto list = JsonList::create();
            for (int i = pick(5); i > 0; --i)
                list->append(randomTree(depth + 1));
            return list;
        }
        }
    }

    // Keys that occur several times in the seed are stored as often and so come up more: in the
    // `KeloCourse` seed, `remoteId` stands under two parents and has twice the chance of `term`.
    QString pickKey() { return m_keys.at(pick(int(m_keys.size()))); }

private:
    // Visits all levels, through lists as well, because the records inside a list have keys of
    // their own. Leaves add nothing.
    void collectKeys(const JsonValue &value)
    {
        if (const JsonDictPtr dict = value.toDictionary()) {
            for (const auto &[key, element] : *dict) {
                m_keys << key;
                collectKeys(element);
            }
        } else if (const JsonListPtr list = value.toList()) {
            for (const JsonValue &element : *list)
                collectKeys(element);
        }
    }

    // The values sit at the edges where conversions tend to go wrong: limits of integer types,
    // numbers without an integer form, texts that look like numbers, and kinds that JSON itself
    // does not have.
    JsonValue randomLeaf()
    {
        switch (pick(16)) {
        case 0:
            return chance(2);
        case 1:
            // One more than this overflows, and as a double it rounds up to 2^63, which no longer
            // fits the signed type.
            return std::numeric_limits<int64_t>::max();
        case 2:
            // Has no positive counterpart in 64 bits, so negating it overflows.
            return std::numeric_limits<int64_t>::min();
        case 3:
            // The shift by 0 to 63 spreads the sizes: without it nearly all numbers would be huge.
            // The sign is kept, so a shift by 63 leaves 0 or -1.
            return int64_t(m_rng()) >> pick(64);
        case 4:
            // Finite, but far outside any integer type. Casting such a double to an integer is
            // undefined in C++, so a reader has to check the range first.
            return 1e300;
        case 5:
            // Just below the smallest 64-bit integer, about -9.22e18, so a range check that looks
            // only at the upper end lets it through.
            return -1e19;
        case 6:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(m_rng);
        case 7:
            // Every ordered comparison with it is false, so a check written as "too small or too
            // large" does not catch it. JSON has no number for it either, yet a writer's output
            // must still read back.
            return std::numeric_limits<double>::quiet_NaN();
        case 8:
            return -std::numeric_limits<double>::infinity();
        case 9:
            // A `float`, not a `double`, and with a fraction, so it is neither the usual number
            // type nor a whole number.
            return 3.5f;
        case 10:
            // A well-formed identifier landing in arbitrary fields, so that identifier parsing
            // succeeds where the seed had something else.
            return QString::fromLatin1(kId);
        case 11:
            // A text that starts like a number: the digits are one below the smallest 64-bit
            // integer, and the exponent is beyond what a double can hold.
            return u"-9223372036854775809e999"_s;
        case 12:
            // Zero to 299 characters. Each takes two bytes in UTF-8, so 299 characters make 598
            // bytes, and code that mixes up the two lengths shows.
            return QString(pick(300), QChar(u'\u00e9'));
        case 13:
            // An identifier object instead of its text, a kind that parsed JSON does not contain
            // but that code building trees by hand can put in.
            return VantryID::randomVantryID();
        case 14:
            // Dates up to 1e18 either way; multiplied by 1000, as in a change from seconds to
            // milliseconds, the largest no longer fit a 64-bit integer.
            return VantryDate(std::uniform_real_distribution<double>(-1e18, 1e18)(m_rng));
        default:
            // Only 15 gets here. The result is a null text, which Qt tells apart from an empty
            // one.
            return QString();
        }
    }

    // Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, which also avoids a
    // remainder by zero.
    int pick(int n) { return n <= 1 ? 0 : int(m_rng() % uint64_t(n)); }
    // True once in `oneIn` calls on average; `chance(1)` would be true each time.
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    // Shared by all the choices above. Adding, removing or reordering a draw shifts everything
    // after it, so an iteration number from an earlier failure then points to another tree.
    std::mt19937_64 m_rng;
    QStringList m_keys;
};

// Trees the service's parser could hand over at its nesting limit.
JsonValue nested(int depth, bool asLists, const QString &key)
{
    // Grows from the inside out, in a loop instead of by recursion. With depth 2 and key "k" the
    // result is [["deep"]] as lists and {"k":{"k":"deep"}} as dictionaries.
    JsonValue value = u"deep"_s;
    // Both arms are turned into `JsonValue` because a conditional expression needs a common type,
    // and a list pointer and a dictionary pointer have none.
    for (int i = 0; i < depth; ++i)
        value = asLists ? JsonValue(JsonList::create({ value }))
                        : JsonValue(JsonDict::create({ { key, value } }));
    return value;
}

} // namespace

// Gives each reader 406 values: the plain seed, five replies of the wrong kind, and 400 mutated
// trees. Apart from what `expectJson` checks, surviving the call is all that is asked; no field is
// compared.
TEST(RecordReaderFuzz, RandomTreesNeitherCrashNorThrow)
{
    constexpr int kIterations = 400;
    for (const ReaderEntry &entry : readerTable()) {
        SCOPED_TRACE(entry.name);
        const JsonValue seed = VantryJSON::loadFromJSON(entry.seed);
        // Failing here ends the whole test, so the readers further down the table are not run; the
        // trace above names the entry to mend.
        ASSERT_TRUE(seed.isDictionary()) << "the seed must be a JSON object";
        // The same trees on every run, so that a failure can be replayed.
        TreeFuzzer fuzzer(seed, qHash(QByteArray(entry.name)));

        // The unchanged seed goes first, so that a reader failing on good input is seen as such.
        // The fuzzer has already gathered its keys by now, so whatever a reader adds to the tables
        // it is handed does not become a key to pick.
        EXPECT_NO_THROW(entry.read(seed));
        // Replies that are not an object at all: nothing, a list around a good reply, a text that
        // merely looks like an object, a number and a truth value. They are listed explicitly so
        // that they do not depend on the draw.
        for (const JsonValue &whole : { JsonValue(), JsonValue(JsonList::create({ seed })),
                 JsonValue(u"{}"_s), JsonValue(int64_t(7)), JsonValue(true) })
            EXPECT_NO_THROW(entry.read(whole));
        for (int i = 0; i < kIterations; ++i) {
            // Each tree starts from the seed and not from the tree before, so oddities do not pile
            // up. The generator does run on, though: to get the tree of iteration 37 again, the 37
            // before it have to be made first.
            const JsonValue tree = fuzzer.mutate(seed);
            // A throw is reported and the loop goes on. The iteration number is the surer way back
            // to the tree, as the JSON text cannot carry a NaN or tell a date object from other
            // values.
            EXPECT_NO_THROW(entry.read(tree))
                << "iteration " << i << ": " << VantryJSON::toJSON(tree).toStdString();
        }
    }
}

// Complements the random trees, whose containers go at most seven levels deep. Here a reader,
// copier or writer that recurses into its values has to cope with about 2000 levels.
TEST(RecordReaderFuzz, DeepNestingUnderEveryKey)
{
    // The margin is needed: the reply itself adds a level, making 2001, and the list around it in
    // some entries another. A writer that carries the value along may add about 45 more before
    // `expectJson` can no longer read its output.
    constexpr int kDepth = 2000; // the JSON parser's own nesting limit is 2048
    for (const ReaderEntry &entry : readerTable()) {
        SCOPED_TRACE(entry.name);
        const JsonDictPtr seed = VantryJSON::loadFromJSON(entry.seed).toDictionary();
        // Besides checking the table entry, this guards the call to `keys()` on the next line.
        ASSERT_TRUE(seed);
        // Top-level keys only; deeper fields keep the seed's values here and are left to the
        // random trees.
        for (const QString &key : seed->keys()) {
            // Both shapes matter: a reader that expects a list walks into the first, and one that
            // looks up its own key finds that same key again at each level of the second.
            for (const bool asLists : { true, false }) {
                // A new table for each run, so the deep value put under one key is gone when the
                // next key or shape has its turn.
                const JsonDictPtr tree = seed->copy();
                tree->insert(key, nested(kDepth, asLists, key));
                EXPECT_NO_THROW(entry.read(tree)) << key.toStdString();
            }
        }
    }
}
