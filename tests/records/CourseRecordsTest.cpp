/*
 * Pins how a course and the records nested in it are read from JSON and written back, along with
 * score settings, quiz settings and clickers. Most reading checks are table rows: probe joins a
 * reader and a getter, and checkRows compares the text with the expected value and the default.
 * Settings, associated clickers and conflicts are read by wrapping the row's tree in a small
 * course and taking the nested record out again. The writing checks compare whole JSON texts, so
 * key order and left-out keys count as much as the values. Several defaults depend on whether a
 * record was made directly, read from an empty dictionary or absent from its parent, and the tests
 * keep those cases apart.
 */
#include "RecordFieldTable.h"

#include "records/KeloClicker.h"
#include "records/KeloCourse.h"
#include "records/KeloScoreSettings.h"

#include <QStringList>

using namespace RecordFieldTable;
using namespace Qt::Literals::StringLiterals;

namespace {

// The nested records are read inside a course, so the rows read them that way.
KeloCourseSettingsPtr settingsReadInCourse(const JsonValue &tree)
{
    // The course reads its settings only from a dictionary with entries; the extra key keeps
    // {} rows reading the settings' own defaults.
    auto settings = tree.toDictionary()->copy();
    // The key goes into the copy made above, so the row's own tree is not changed by the helper.
    settings->insert(u"unrelated"_s, 1);
    return KeloCourse::setupCourseFromDictionary(JsonDict::create({ { u"settings"_s, settings } }))
        ->settings();
}

// Wraps the row's tree as the sole entry of the course's clicker list and takes entry 0 back out.
// This relies on the course keeping an entry even for an empty dictionary, which the default
// column needs.
KeloAssociatedClickerPtr clickerReadInCourse(const JsonValue &tree)
{
    const auto course = KeloCourse::setupCourseFromDictionary(
        JsonDict::create({ { u"associatedClickers"_s, JsonList::create({ tree }) } }));
    return course->associatedClickers().at(0);
}

// Conflicts sit in a dictionary, not a list, so the tree goes in under the key "k" and is fetched
// by that same key.
KeloClickerConflictPtr conflictReadInCourse(const JsonValue &tree)
{
    const auto course = KeloCourse::setupCourseFromDictionary(
        JsonDict::create({ { u"conflictClickers"_s, JsonDict::create({ { u"k"_s, tree } }) } }));
    return course->conflictClickers().value(u"k"_s);
}

// Writes each conflict as key=remoteId/type/users/owner and joins them with semicolons. Including
// the map key shows that it survives the reading, which the single-conflict helper above does not
// check.
Text conflicts(const KeloCourse &course)
{
    QStringList out;
    for (auto it = course.conflictClickers().cbegin(); it != course.conflictClickers().cend(); ++it) {
        const KeloClickerConflict &c = *it.value();
        out << it.key() + u'=' + c.remoteId() + u'/' + c.conflictType() + u'/' + show(c.conflictUsers())
                + u'/' + c.curOwner();
    }
    return { out.join(u';') };
}

// Gives remoteId/registered/userId for each clicker, joined with semicolons. An empty list gives
// an empty text, whereas a clicker with nothing but defaults still leaves its slashes: "/true/".
Text clickers(const KeloCourse &course)
{
    QStringList out;
    for (const auto &c : course.associatedClickers())
        out << c->remoteId() + u'/' + show(c->registered()) + u'/' + c->userId();
    return { out.join(u';') };
}

// Joins the times with commas in list order, each shown in seconds, so [1000,1500] becomes
// "1,1.5".
Text meetingTimes(const KeloCourse &course)
{
    QStringList out;
    for (const VantryDate &time : course.meetingTimes())
        out << show(time);
    return { out.join(u',') };
}

} // namespace

TEST(CourseRecords, ReadEachFieldAndItsDefault)
{
    const auto course = [](auto getter) { return probe(&KeloCourse::setupCourseFromDictionary, getter); };
    // The rows pin several differences that are easy to flatten by mistake. The course's id stays
    // plain text, so "not-an-identifier" is accepted, while institutionId is parsed and a
    // malformed one reads as unset. Dates are milliseconds shown as seconds with sign and
    // fraction: -1500 gives -1.5 and 1 gives 0.001. Missing strings read as empty, but missing
    // dates other than dateAdded read as unset. For quizSettings, a missing object gives 1 point
    // per question, while an empty object gives 0.
    checkRows({
        { "associatedClickers",
            R"({"associatedClickers":[{"remoteId":"1A2B3C4D","registered":false,"userId":"u1"},{}]})",
            course(clickers), "1A2B3C4D/false/u1;/true/", "" },
        { "conflictClickers",
            R"({"conflictClickers":{"k1":{"remoteId":"11111111","conflictType":"DUP","conflictUsers":["u1","u2"],"curOwner":"u1"}}})",
            course(conflicts), R"(k1=11111111/DUP/["u1","u2"]/u1)", "" },
        { "conflictClickers empty", R"({"conflictClickers":{}})", course(conflicts), "", "" },
        { "courseId", R"({"courseId":"BIO-101"})", course(&KeloCourse::courseId), R"("BIO-101")", R"("")" },
        // Course dates keep the fraction of a second; dateAdded's default is the moment of reading.
        { "dateAdded", R"({"dateAdded":1500})", course(&KeloCourse::dateAdded), "1.5", nullptr },
        { "endDate", R"({"endDate":-1500})", course(&KeloCourse::endDate), "-1.5", "unset" },
        { "dateArchived", R"({"dateArchived":2250})", course(&KeloCourse::dateArchived), "2.25", "unset" },
        { "id", R"({"id":"not-an-identifier"})", course(&KeloCourse::identifier), R"("not-an-identifier")",
            R"("")" },
        { "institutionId", R"({"institutionId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            course(&KeloCourse::institutionId), "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3", "unset" },
        { "institutionId malformed", R"({"institutionId":"0a1b2c3d"})", course(&KeloCourse::institutionId),
            "unset", "unset" },
        { "institutionName", R"({"institutionName":"Uni"})", course(&KeloCourse::institutionName), R"("Uni")",
            R"("")" },
        { "instructorName", R"({"instructorName":"Dr. B"})", course(&KeloCourse::instructorName),
            R"("Dr. B")", R"("")" },
        { "meetingTimes", R"({"meetingTimes":[1000,1500]})", course(meetingTimes), "1,1.5", "" },
        { "name", R"({"name":"Biology"})", course(&KeloCourse::name), R"("Biology")", R"("")" },
        { "roster", R"({"roster":[{"a":1},2]})", course(&KeloCourse::roster), R"([{"a":1},2])", "[]" },
        { "roster empty", R"({"roster":[]})", course(&KeloCourse::roster), "[]", "[]" },
        { "searchNames", R"({"searchNames":["bio","101"]})", course(&KeloCourse::searchNames),
            R"(["bio","101"])", "[]" },
        { "startDate", R"({"startDate":1})", course(&KeloCourse::startDate), "0.001", "unset" },
        { "term", R"({"term":"Fall"})", course(&KeloCourse::term), R"("Fall")", R"("")" },
        { "userId", R"({"userId":"instructor-1"})", course(&KeloCourse::userId), R"("instructor-1")",
            R"("")" },
        { "quizSettings", R"({"quizSettings":{"defaultPointsPerQuestion":2.5}})",
            course([](const KeloCourse &c) { return c.quizSettings()->defaultPointsPerQuestion(); }), "2.5",
            "1" },
        { "quizSettings without its key", R"({"quizSettings":{}})",
            course([](const KeloCourse &c) { return c.quizSettings()->defaultPointsPerQuestion(); }), "0",
            "1" },
    });

    const auto settings = [](auto getter) { return probe(settingsReadInCourse, getter); };
    // 4294967299 is 2 to the power 32 plus 3, so the expected 3 shows that the display mode keeps
    // the low 32 bits instead of clamping or failing. doScreenCapture passes through a whole
    // number: 0.5 becomes 0 and so reads as false, although it is not zero. Its default is true,
    // which makes false the telling result in both rows.
    checkRows({
        { "baseDisplayMode", R"({"baseDisplayMode":4294967299})",
            settings(&KeloCourseSettings::baseDisplayMode), "3", "1" },
        { "baseFrequencyCode1", R"({"baseFrequencyCode1":"B"})",
            settings(&KeloCourseSettings::baseFrequencyCode1), R"("B")", R"("")" },
        { "baseFrequencyCode2", R"({"baseFrequencyCode2":"D"})",
            settings(&KeloCourseSettings::baseFrequencyCode2), R"("D")", R"("")" },
        { "doScreenCapture", R"({"doScreenCapture":0})", settings(&KeloCourseSettings::doScreenCapture),
            "false", "true" },
        { "doScreenCapture fraction", R"({"doScreenCapture":0.5})",
            settings(&KeloCourseSettings::doScreenCapture), "false", "true" },
        { "screenshotVisibility", R"({"screenshotVisibility":"SHOW_NEVER"})",
            settings(&KeloCourseSettings::screenshotVisibility), R"("SHOW_NEVER")",
            R"("SHOW_ON_QUESTION_START")" },
        { "pollingTimerType", R"({"pollingTimerType":"DOWN"})",
            settings(&KeloCourseSettings::pollingTimerType), R"("DOWN")", R"("UP")" },
        { "pollingTimerSecs", R"({"pollingTimerSecs":90})", settings(&KeloCourseSettings::pollingTimerSecs),
            "90", "0" },
    });

    const auto clicker = [](auto getter) { return probe(clickerReadInCourse, getter); };
    // A clicker counts as registered unless the JSON says otherwise, so the row sends 0 to tell a
    // value that was read from the default.
    checkRows({
        { "remoteId", R"({"remoteId":"1A2B3C4D"})", clicker(&KeloAssociatedClicker::remoteId),
            R"("1A2B3C4D")", R"("")" },
        { "registered", R"({"registered":0})", clicker(&KeloAssociatedClicker::registered), "false", "true" },
        { "userId", R"({"userId":"u9"})", clicker(&KeloAssociatedClicker::userId), R"("u9")", R"("")" },
    });

    const auto conflict = [](auto getter) { return probe(conflictReadInCourse, getter); };
    // conflictUsers keeps its entries as they came, so a list mixing text and a number, ["a",1],
    // returns unchanged. A missing list reads as empty, not as unset.
    checkRows({
        { "remoteId", R"({"remoteId":"1A2B3C4D"})", conflict(&KeloClickerConflict::remoteId), R"("1A2B3C4D")",
            R"("")" },
        // A course names the conflicting clicker "remoteId"; a roster entry's "clickerId" means nothing here.
        { "clickerId", R"({"clickerId":"1A2B3C4D"})", conflict(&KeloClickerConflict::remoteId), R"("")",
            R"("")" },
        { "conflictType", R"({"conflictType":"DUP"})", conflict(&KeloClickerConflict::conflictType),
            R"("DUP")", R"("")" },
        { "conflictUsers", R"({"conflictUsers":["a",1]})", conflict(&KeloClickerConflict::conflictUsers),
            R"(["a",1])", "[]" },
        { "curOwner", R"({"curOwner":"a"})", conflict(&KeloClickerConflict::curOwner), R"("a")", R"("")" },
    });
}

TEST(CourseRecords, ReadFromAnEmptyDictionaryIsDatedNow)
{
    // The reading is bracketed by two clock readings, because the exact moment cannot be known in
    // advance. Both must stay on their side of the call, or the bounds checked below mean nothing.
    const VantryDate before = VantryDate::now();
    const KeloCoursePtr course = KeloCourse::setupCourseFromDictionary(parse("{}"));
    const VantryDate after = VantryDate::now();
    // Stops the test when there is no date, since the next two lines dereference it.
    ASSERT_TRUE(course->dateAdded());
    EXPECT_GE(*course->dateAdded(), before);
    EXPECT_LE(*course->dateAdded(), after);

    // "settings": {} keeps the defaults, frequency letters empty rather than "A".
    const KeloCoursePtr withEmptySettings
        = KeloCourse::setupCourseFromDictionary(parse(R"({"settings":{}})"));
    const KeloCourseSettingsPtr settings = withEmptySettings->settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->baseDisplayMode(), 1);
    // Qt tells a null string from an empty one, and isEmpty() is true for both. This check is
    // therefore needed as well to prove that the code is present but empty.
    EXPECT_FALSE(settings->baseFrequencyCode1().isNull());
    EXPECT_TRUE(settings->baseFrequencyCode1().isEmpty());
    EXPECT_TRUE(settings->baseFrequencyCode2().isEmpty());
    EXPECT_TRUE(settings->doScreenCapture());
    EXPECT_EQ(settings->screenshotVisibility(), SCREENSHOT_VISIBILITY_QUESTION_START);
    EXPECT_EQ(settings->pollingTimerType(), POLLING_TIMER_TYPE_UP);
}

// The first course has a value for every key the reading rows cover, so a key missing from the
// output was dropped by the writer and not merely absent from the input. The second course shows
// what is left out because of its value.
TEST(CourseRecords, WriterLeavesOutWhatTheServiceDoesNotTakeBack)
{
    const KeloCoursePtr course = KeloCourse::setupCourseFromDictionary(parse(R"({
        "associatedClickers": [{"remoteId": "1A2B3C4D"}],
        "conflictClickers": {"k1": {"remoteId": "11111111", "conflictUsers": ["u1"]}},
        "courseId": "BIO-101", "dateAdded": 1500, "endDate": 4000, "dateArchived": 3000,
        "id": "course-1", "institutionId": "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3",
        "institutionName": "Uni", "instructorName": "Dr. B", "meetingTimes": [1000, 2500],
        "name": "Biology", "roster": [{"id": "s1"}], "searchNames": ["bio"],
        "settings": {"baseDisplayMode": 2, "baseFrequencyCode1": "B", "baseFrequencyCode2": "C",
                     "doScreenCapture": 1, "screenshotVisibility": "SHOW_NEVER",
                     "pollingTimerType": "DOWN", "pollingTimerSecs": 30},
        "startDate": 2000, "term": "Fall", "userId": "instructor-1",
        "quizSettings": {"defaultPointsPerQuestion": 2.5}
    })"));
    // Missing here are associatedClickers, roster and, inside the settings, pollingTimerType and
    // pollingTimerSecs. Dates return to milliseconds, doScreenCapture is written as the number 1,
    // and the institution's identifier comes out in upper case. The conflict gains empty
    // conflictType and curOwner entries, because its unset strings are still written.
    EXPECT_EQ(written(KeloCourse::dictionaryFromCourse(course)),
        R"({"conflictClickers":{"k1":{"remoteId":"11111111","conflictType":"","conflictUsers":["u1"],"curOwner":""}},)"
        R"("courseId":"BIO-101","dateAdded":1500,"endDate":4000,"dateArchived":3000,"id":"course-1",)"
        R"("institutionId":"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3","institutionName":"Uni","instructorName":"Dr. B",)"
        R"("meetingTimes":[1000,2500],"name":"Biology","searchNames":["bio"],)"
        R"("settings":{"baseDisplayMode":2,"baseFrequencyCode1":"B","baseFrequencyCode2":"C","doScreenCapture":1,)"
        R"("screenshotVisibility":"SHOW_NEVER"},"startDate":2000,"term":"Fall","userId":"instructor-1",)"
        R"("quizSettings":{"defaultPointsPerQuestion":2.5}})");

    // A zero display mode and a switched-off screen capture are left out of "settings"; absent dates,
    // the empty lists and the absent institution are left out of the course.
    const KeloCoursePtr plain = KeloCourse::course();
    // A fixed date makes the expected text repeatable; 1.5 seconds is written as 1500.
    plain->setDateAdded(VantryDate(1.5));
    plain->settings()->setBaseDisplayMode(0);
    plain->settings()->setDoScreenCapture(false);
    // Empty strings are written, unlike empty lists and absent dates, so the course still has
    // "courseId", "name" and the rest. The default of one point per question is written too.
    EXPECT_EQ(written(KeloCourse::dictionaryFromCourse(plain)),
        R"({"courseId":"","dateAdded":1500,"id":"","institutionName":"","instructorName":"","name":"",)"
        R"("settings":{"baseFrequencyCode1":"","baseFrequencyCode2":"","screenshotVisibility":"SHOW_ON_QUESTION_START"},)"
        R"("term":"","userId":"","quizSettings":{"defaultPointsPerQuestion":1}})");
    // Writing a null course gives a null dictionary, not an empty one.
    EXPECT_EQ(KeloCourse::dictionaryFromCourse(nullptr), nullptr);
}

TEST(ScoreSettings, ReadEachFieldAndItsDefault)
{
    const auto score
        = [](auto getter) { return probe(&KeloScoreSettings::setupScoreSettingsFromDictionary, getter); };
    // The three point values keep fractions, while the drop selection is cut to a whole number. In
    // the updateExistingScores row the JSON says true and the expected text is still false, which
    // proves that the reader ignores the key.
    checkRows({
        { "participantEarnPoints", R"({"participantEarnPoints":0.75})",
            score(&KeloScoreSettings::participantEarnPoints), "0.75", "1" },
        // The drop selection is a whole number: 3.7 reads as 3.
        { "participantDropSelection", R"({"participantDropSelection":3.7})",
            score(&KeloScoreSettings::participantDropSelection), "3", "2" },
        { "pointsCorrectResponse", R"({"pointsCorrectResponse":4})",
            score(&KeloScoreSettings::pointsCorrectResponse), "4", "1" },
        { "pointsResponding", R"({"pointsResponding":0.5})", score(&KeloScoreSettings::pointsResponding),
            "0.5", "0" },
        // Not a key the service sends: the flag is the instructor's choice when changing settings.
        { "updateExistingScores", R"({"updateExistingScores":true})",
            score(&KeloScoreSettings::updateExistingScores), "false", "false" },
    });
}

TEST(ScoreSettings, ValuesKeepTheirNumberKindAndCopiesTakeTheFourScores)
{
    using Kind = JsonValue::Kind;
    const KeloScoreSettingsPtr fresh = KeloScoreSettings::scoreSettings();
    // The input deliberately uses other number kinds than the record holds: a whole 2 and a
    // boolean for point values, and a fraction for the drop selection.
    const KeloScoreSettingsPtr read = KeloScoreSettings::setupScoreSettingsFromDictionary(parse(
        R"({"participantEarnPoints":2,"participantDropSelection":3.7,"pointsCorrectResponse":1,"pointsResponding":true})"));
    // Both ways of making the record must agree on the kinds. A points value of 2 has to become
    // Real and a drop selection of 3.7 an Integer, so later comparisons and writing do not depend
    // on where the record came from.
    for (const KeloScoreSettingsPtr &s : { fresh, read }) {
        EXPECT_EQ(s->participantEarnPoints().kind(), Kind::Real);
        EXPECT_EQ(s->participantDropSelection().kind(), Kind::Integer);
        EXPECT_EQ(s->pointsCorrectResponse().kind(), Kind::Real);
        EXPECT_EQ(s->pointsResponding().kind(), Kind::Real);
    }
    EXPECT_EQ(read->pointsResponding().toDouble(), 1.0);
    EXPECT_FALSE(fresh->updateExistingScores());

    // Switched on in the source so that the copy's false, checked below, shows the flag is left
    // behind. With the source at its default, the check would pass either way.
    read->setUpdateExistingScores(true);
    const KeloScoreSettingsPtr copy = KeloScoreSettings::scoreSettingsFromScoreSettings(read);
    // This compares pointers: the copy must be a separate object, otherwise the checks on its
    // values would just be reading the source again.
    ASSERT_NE(copy, read);
    EXPECT_EQ(copy->participantEarnPoints(), JsonValue(2.0f));
    EXPECT_EQ(copy->participantDropSelection(), JsonValue(3));
    EXPECT_EQ(copy->pointsCorrectResponse(), JsonValue(1.0f));
    EXPECT_EQ(copy->pointsResponding(), JsonValue(1.0f));
    EXPECT_FALSE(copy->updateExistingScores());
    // Changing the copy must leave the source at 1, which shows that the two do not share their
    // values.
    copy->setPointsResponding(5.0f);
    EXPECT_EQ(read->pointsResponding(), JsonValue(1.0f));
    // Copying null yields null, not a record filled with defaults.
    EXPECT_EQ(KeloScoreSettings::scoreSettingsFromScoreSettings(nullptr), nullptr);
}

TEST(QuizSettings, AnAbsentKeyReadsAsZeroNotTheDefault)
{
    // A record made directly starts at 1 point, while the table below expects 0 after reading a
    // dictionary without the key. Using the maker's default in the reader would break that row.
    EXPECT_EQ(KeloQuizSettingsV1::quizSettings()->defaultPointsPerQuestion(), 1.0f);
    const auto quizSettings
        = [](auto getter) { return probe(&KeloQuizSettingsV1::quizSettingsFromDictionary, getter); };
    checkRows({
        { "defaultPointsPerQuestion", R"({"defaultPointsPerQuestion":2.5})",
            quizSettings(&KeloQuizSettingsV1::defaultPointsPerQuestion), "2.5", "0" },
    });

    // This local variable hides the helper of the same name, so the call on the next line has to
    // name its namespace.
    const JsonDictPtr written
        = KeloQuizSettingsV1::dictionaryFromQuizSettings(KeloQuizSettingsV1::quizSettings());
    EXPECT_EQ(RecordFieldTable::written(written), R"({"defaultPointsPerQuestion":1})");
    // The JSON text shows a plain 1 for the value, which does not reveal whether it is a real or a
    // whole number, so the kind is checked separately.
    EXPECT_EQ(written->value(u"defaultPointsPerQuestion"_s).kind(), JsonValue::Kind::Real);
}

TEST(Clicker, RegistrationDateIsInSecondsNotMilliseconds)
{
    const auto clicker = [](auto getter) { return probe(&KeloClicker::keloClickerFromDictionary, getter); };
    // The getter is called remoteId, but the JSON key it reads is "clickerId". The number 1500
    // stays 1500 seconds, whereas a course date would turn it into 1.5. A missing date reads as 0,
    // not as unset.
    checkRows({
        { "remoteId", R"({"clickerId":"1A2B3C4D"})", clicker(&KeloClicker::remoteId), R"("1A2B3C4D")",
            "unset" },
        { "dateRegistered", R"({"dateRegistered":1500})", clicker(&KeloClicker::dateRegistered), "1500",
            "0" },
    });

    // Reads and writes the same clicker, so any scaling of the date on just one side would show as
    // a changed value.
    const JsonDictPtr d = KeloClicker::dictionaryFromKeloClicker(
        KeloClicker::keloClickerFromDictionary(parse(R"({"clickerId":"1A2B3C4D","dateRegistered":1500})")));
    // The key lists are compared in order, and an extra key in the output would fail here as well.
    EXPECT_EQ(d->keys(), (QStringList { u"clickerId"_s, u"dateRegistered"_s }));
    EXPECT_EQ(d->value(u"clickerId"_s).toString(), u"1A2B3C4D"_s);
    // The written date must again stand for 1500 seconds; a conversion to milliseconds, as in the
    // course writer, would not match.
    EXPECT_EQ(d->value(u"dateRegistered"_s).toDate(), VantryDate(1500));
}
