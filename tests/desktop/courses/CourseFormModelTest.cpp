// The course form model: its creation values, the polling timer's type, seconds and text, the radio groups,
// the total points, the edit load (settings a course lacks keep their values) and the institution pick.
#include "courses/form/CourseFormNotifications.h"
#include "courses/form/TWCreateCourseViewModel.h"

#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"

#include "doubles/FakeGatewayPort.h"
#include "notifications/NotificationCenter.h"

#include "SignalCount.h"

#include <gtest/gtest.h>

namespace {

// Turns the plain C string keys and the expected texts of the case tables into QString.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// The base station as the edit load finds it.
struct Gateway {
    // The port lives inside the fixture, and the destructor body runs before members are
    // destroyed, so the current port is reset before this object goes away.
    FakeGatewayPort port;
    // Sets up the port fully before making it current. Keep one instance alive at a time: the
    // destructor resets the current port to null whatever it was, so an overlapping instance would
    // lose its own port.
    Gateway(bool connected, const QString &firmware = QStringLiteral("Base Not Connected"))
    {
        port.setGatewayConnected(connected);
        port.setFirmwareVersion(firmware);
        GatewayPort::setCurrent(&port);
    }
    ~Gateway() { GatewayPort::setCurrent(nullptr); }
};

// Builds the smallest course for an edit load, an id and the given settings. It carries no score
// or quiz settings, which the tests on absent values rely on.
JsonDictPtr courseWithSettings(const JsonDictPtr &settings)
{
    return JsonDict::create(
        { { text(COURSE_ID_KEY), QStringLiteral("c-1") }, { text(COURSE_SETTINGS_KEY), settings } });
}

// Posts the pick through the default center, the way a list row would announce it, so the model is
// reached only by its own subscription. The sender is optional because the model takes picks from
// anyone.
void postPick(const QString &name, QObject *sender = nullptr)
{
    NotificationCenter::defaultCenter().post(text(kCreateCourseScrollListRowClickedNotification), sender,
        { { text(kScrollListInstitutionNameKey), name } });
}

// Pins the starting point that other tests here build on, such as 30 seconds, letter A and a drop
// selection of 2. A changed default also changes what an edit load leaves in place for settings
// the course lacks.
TEST(CourseFormModel, AFreshModelHoldsTheCreationValues)
{
    TWCreateCourseViewModel model;
    EXPECT_EQ(model.pollingTimerType(), QStringLiteral("UP"));
    EXPECT_EQ(model.pollingTimerSecs(), 30);
    EXPECT_EQ(model.pollingTimerSecsString(), QStringLiteral("00:30"));
    EXPECT_FALSE(model.isCountDownTimerEnabled());
    EXPECT_EQ(model.baseFrequencyCode1(), QStringLiteral("A"));
    EXPECT_EQ(model.baseFrequencyCode2(), QStringLiteral("A"));
    EXPECT_EQ(model.screenshotVisibility(), QStringLiteral("SHOW_ON_QUESTION_START"));
    EXPECT_EQ(model.resultsVisibility(), QStringLiteral("SHOW_ON_QUESTION_END"));
    EXPECT_EQ(model.resultsViewableButton1State(), 1);
    EXPECT_EQ(model.resultsViewableButton2State(), 0);
    // The correct-response points start at 1.0 and the responding points at 0.0, so the total is
    // 1.0.
    EXPECT_EQ(model.totalPossiblePointsPerQuestion(), 1.0);
    EXPECT_EQ(model.quizSettings()->defaultPointsPerQuestion(), 1.0);
    EXPECT_EQ(model.scoreSettings()->participantDropSelection().toInt64(), 2);
    EXPECT_TRUE(model.isScoringViewHidden());
    EXPECT_FALSE(model.isPollingSettingsViewHidden());
    EXPECT_FALSE(model.isToolbarViewHidden());
    EXPECT_TRUE(model.hasNoError());
    EXPECT_TRUE(model.currentErrorMessage().isEmpty());
    EXPECT_TRUE(model.isControlsEnabled());
    EXPECT_TRUE(model.isNotCurrentSession());
    EXPECT_FALSE(model.notifyStudentsWithInvalidGRT());
    EXPECT_TRUE(model.institutions()->isEmpty());
    EXPECT_TRUE(model.autoCompletions().isEmpty());
    // Tests for null, which is stricter than empty: a QString set to an empty text would pass
    // isEmpty but not isNull.
    EXPECT_TRUE(model.institutionName().isNull());
    EXPECT_TRUE(model.existingCourseIDForRequest().isNull());
    EXPECT_EQ(model.courseMap(), nullptr);
    EXPECT_EQ(model.subfrequency1AButtonState(), 0);
    EXPECT_FALSE(model.isSubfrequency2DButtonEnabled());
}

// A length belongs to counting down only. Switching to UP throws away the 120 seconds set under
// DOWN and returns to 30, in the number and in the text alike.
TEST(CourseFormModel, CountingUpPutsTheLengthBackToThirtySeconds)
{
    TWCreateCourseViewModel model;
    model.setPollingTimerType(QStringLiteral("DOWN"));
    EXPECT_TRUE(model.isCountDownTimerEnabled());
    model.setPollingTimerSecs(120);
    EXPECT_EQ(model.pollingTimerSecsString(), QStringLiteral("02:00"));

    model.setPollingTimerType(QStringLiteral("UP"));
    EXPECT_FALSE(model.isCountDownTimerEnabled());
    EXPECT_EQ(model.pollingTimerSecs(), 30);
    EXPECT_EQ(model.pollingTimerSecsString(), QStringLiteral("00:30"));

    // The counters are attached once the model already counts up, so they see only the repeated
    // set below. Setting the same type again must emit neither signal.
    SignalCount typeChanges(&model, &TWCreateCourseViewModel::pollingTimerTypeChanged);
    SignalCount secondsChanges(&model, &TWCreateCourseViewModel::pollingTimerSecsChanged);
    model.setPollingTimerType(QStringLiteral("UP"));
    EXPECT_EQ(typeChanges.size(), 0);
    EXPECT_EQ(secondsChanges.size(), 0);
}

// Number and text are two views of one value, so setting either rewrites the other. The lowest
// length is 1 second, which is where 0 and -5 end up.
TEST(CourseFormModel, SecondsAndTheirTextFollowEachOther)
{
    struct Case {
        qint64 seconds;
        // What the model holds after the round trip through the text. 3725 seconds are 1:02:05,
        // the text keeps 02:05, and that reads back as 125; 3600 leaves 00:00, which is raised to
        // 1.
        qint64 stored;
        const char *text;
    };
    // From an hour on, the hours drop out of the text and the text sets the seconds back.
    const Case cases[] = { { 0, 1, "00:01" }, { -5, 1, "00:01" }, { 90, 90, "01:30" },
        { 3599, 3599, "59:59" }, { 1, 1, "00:01" }, { 3600, 1, "00:01" }, { 3725, 125, "02:05" } };
    for (const Case &c : cases) {
        // A new model for each case keeps an earlier length from passing as the result of this
        // one.
        TWCreateCourseViewModel model;
        model.setPollingTimerSecs(c.seconds);
        EXPECT_EQ(model.pollingTimerSecs(), c.stored) << c.seconds;
        EXPECT_EQ(model.pollingTimerSecsString(), text(c.text)) << c.seconds;
    }

    TWCreateCourseViewModel model;
    // Two minutes and five seconds give 2 * 60 + 5 = 125, the value that has to survive each
    // unreadable text below. Among those, 75:00 fails because its minutes go past 59.
    model.setPollingTimerSecsString(QStringLiteral("02:05"));
    EXPECT_EQ(model.pollingTimerSecs(), 125);
    // A text that does not read as minutes and seconds is kept; the seconds stay.
    for (const QString &bad : { QStringLiteral("abc"), QStringLiteral("75:00"), QStringLiteral("") }) {
        model.setPollingTimerSecsString(bad);
        EXPECT_EQ(model.pollingTimerSecsString(), bad);
        EXPECT_EQ(model.pollingTimerSecs(), 125) << bad.toStdString();
    }
}

// The four buttons of a group act like radio buttons, but only on the way to 1. The letter is a
// separate value that follows the button last turned on.
TEST(CourseFormModel, AFrequencyButtonTurnedOnClearsItsGroupAndSetsTheLetter)
{
    TWCreateCourseViewModel model;
    // Gives each group a pressed button first, so that the clearing in group 2 and the lack of it
    // in group 1 can both be seen.
    model.setSubfrequency1CButtonState(1);
    model.setSubfrequency2AButtonState(1);

    model.setSubfrequency2BButtonState(1);
    EXPECT_EQ(model.subfrequency2AButtonState(), 0);
    EXPECT_EQ(model.subfrequency2BButtonState(), 1);
    EXPECT_EQ(model.subfrequency2CButtonState(), 0);
    EXPECT_EQ(model.subfrequency2DButtonState(), 0);
    EXPECT_EQ(model.baseFrequencyCode2(), QStringLiteral("B"));
    // The other group is untouched.
    EXPECT_EQ(model.subfrequency1CButtonState(), 1);
    EXPECT_EQ(model.baseFrequencyCode1(), QStringLiteral("C"));

    // Turning a button off changes neither the others nor the letter.
    model.setSubfrequency2BButtonState(0);
    // All of group 2 is now off while its letter is still B, so the button states alone do not
    // tell the chosen letter.
    EXPECT_EQ(model.subfrequency2BButtonState(), 0);
    EXPECT_EQ(model.subfrequency2AButtonState(), 0);
    EXPECT_EQ(model.baseFrequencyCode2(), QStringLiteral("B"));

    // The same rule seen from group 1: 1D clears 1C and sets D, while group 2 keeps its B.
    model.setSubfrequency1DButtonState(1);
    EXPECT_EQ(model.subfrequency1CButtonState(), 0);
    EXPECT_EQ(model.baseFrequencyCode1(), QStringLiteral("D"));
    EXPECT_EQ(model.baseFrequencyCode2(), QStringLiteral("B"));
}

// Only SHOW_ON_QUESTION_END presses the first button; an unknown text is treated like SHOW_NEVER.
TEST(CourseFormModel, ResultsVisibilitySetsItsTwoButtons)
{
    TWCreateCourseViewModel model;
    const std::pair<const char *, std::pair<qint64, qint64>> cases[]
        = { { "SHOW_NEVER", { 0, 1 } }, { "SHOW_ON_QUESTION_END", { 1, 0 } }, { "anything else", { 0, 1 } } };
    // The cases share one model and their order matters. It starts at 1 and 0, so each case has to
    // flip both buttons and none can pass on what was there before.
    for (const auto &[visibility, states] : cases) {
        model.setResultsVisibility(text(visibility));
        EXPECT_EQ(model.resultsViewableButton1State(), states.first) << visibility;
        EXPECT_EQ(model.resultsViewableButton2State(), states.second) << visibility;
    }
}

// The total is derived and has no setter in use here: it is recomputed when either part changes
// and when the settings object is replaced.
TEST(CourseFormModel, TheTotalIsTheCorrectAndRespondingPointsAdded)
{
    TWCreateCourseViewModel model;
    SignalCount totals(&model, &TWCreateCourseViewModel::totalPossiblePointsPerQuestionChanged);
    model.setPointsCorrectResponse(2.5);
    model.setPointsResponding(0.5);
    EXPECT_EQ(model.totalPossiblePointsPerQuestion(), 3.0);
    EXPECT_EQ(model.scoreSettings()->pointsCorrectResponse().toDouble(), 2.5);
    // One signal for each setter: the total goes from 1.0 to 2.5, then to 3.0.
    EXPECT_EQ(totals.size(), 2);

    // Added on their decimals: 0.1 and 0.2 make 0.3, and 999.89 and 0.10 the largest total, 999.99.
    model.setPointsCorrectResponse(0.1);
    // The comparison is exact. Adding 0.1 and 0.2 as plain doubles gives 0.30000000000000004,
    // which would fail it, so the sum must be made on decimal values.
    model.setPointsResponding(0.2);
    EXPECT_EQ(model.totalPossiblePointsPerQuestion(), 0.3);
    model.setPointsCorrectResponse(999.89);
    model.setPointsResponding(0.10);
    EXPECT_EQ(model.totalPossiblePointsPerQuestion(), 999.99);

    // Settings put in place whole give their own total.
    auto settings = KeloScoreSettings::scoreSettings();
    // Both values are set before the model gets the object, so the 5.25 below can only come from
    // the model reading them in setScoreSettings.
    settings->setPointsCorrectResponse(4.0);
    settings->setPointsResponding(1.25);
    model.setScoreSettings(settings);
    EXPECT_EQ(model.totalPossiblePointsPerQuestion(), 5.25);
}

// The stored seconds are used only together with a stored type of DOWN. With UP or no type, a
// stored 120 is passed over and the length stays 30; with DOWN the usual minimum applies, so a
// stored 0 becomes 1.
TEST(CourseFormModel, TheEditLoadTakesTheTimerAsTheCourseCountsIt)
{
    struct Case {
        const char *type; // nullptr: the course has no type
        qint64 stored;
        const char *expectedType;
        qint64 seconds;
        const char *text;
        bool countDown;
    };
    // A course that counts up keeps no length of its own.
    const Case cases[] = {
        { "UP", 120, "UP", 30, "00:30", false },
        { "DOWN", 120, "DOWN", 120, "02:00", true },
        { nullptr, 120, "UP", 30, "00:30", false },
        { "DOWN", 0, "DOWN", 1, "00:01", true },
        { "DOWN", 3599, "DOWN", 3599, "59:59", true },
    };
    // Made before any edit load, since the load looks at the current gateway port. It stays in
    // place for all the cases.
    Gateway gateway(false);
    for (const Case &c : cases) {
        auto settings = JsonDict::create({ { text(kCourseSettingsPollingTimerSecsKey), c.stored } });
        // The key is left out altogether for a null type, which is different from storing an empty
        // text.
        if (c.type != nullptr)
            settings->insert(text(kCourseSettingsPollingTimerTypeKey), text(c.type));
        TWCreateCourseViewModel model;
        model.initForCourseEditing(courseWithSettings(settings));
        EXPECT_EQ(model.pollingTimerType(), text(c.expectedType)) << c.stored;
        EXPECT_EQ(model.pollingTimerSecs(), c.seconds) << c.stored;
        EXPECT_EQ(model.pollingTimerSecsString(), text(c.text)) << c.stored;
        EXPECT_EQ(model.isCountDownTimerEnabled(), c.countDown) << c.stored;
    }
}

// Mixes settings the course has with ones it lacks. The second frequency letter and the timer are
// missing from the dictionary, so A and 30 must remain from creation.
TEST(CourseFormModel, TheEditLoadTakesTheCoursesSettingsAndKeepsWhatItLacks)
{
    Gateway gateway(false);
    const JsonDictPtr course = JsonDict::create({
        { text(COURSE_ID_KEY), QStringLiteral("c-42") },
        { text(COURSE_INSTITUTION_ID_KEY), QStringLiteral("i-7") },
        { text(COURSE_INSTITUTION_NAME_KEY), QStringLiteral("Northfield State") },
        { text(COURSE_SETTINGS_KEY),
            JsonDict::create({ { text(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY), QStringLiteral("C") },
                { text(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY), QStringLiteral("SHOW_NEVER") },
                { text(kCourseSettingsResultsViewableKey), QStringLiteral("SHOW_NEVER") } }) },
        { text(kCourseQdrGatewayDataKey),
            JsonDict::create({ { text(kCourseFormNotifyStudentsWithInvalidGRTKey), true } }) },
    });
    TWCreateCourseViewModel model;
    model.initForCourseEditing(course);
    EXPECT_EQ(model.courseMap(), course);
    EXPECT_EQ(model.existingCourseIDForRequest(), QStringLiteral("c-42"));
    EXPECT_EQ(model.institutionId(), QStringLiteral("i-7"));
    EXPECT_EQ(model.institutionName(), QStringLiteral("Northfield State"));
    EXPECT_EQ(model.baseFrequencyCode1(), QStringLiteral("C"));
    EXPECT_EQ(model.baseFrequencyCode2(), QStringLiteral("A"));
    EXPECT_EQ(model.screenshotVisibility(), QStringLiteral("SHOW_NEVER"));
    // The stored SHOW_NEVER reaches the buttons as well: the load has the same effect on them as
    // setResultsVisibility.
    EXPECT_EQ(model.resultsViewableButton2State(), 1);
    EXPECT_TRUE(model.notifyStudentsWithInvalidGRT());
    EXPECT_EQ(model.pollingTimerSecs(), 30);

    // No course: nothing changes.
    TWCreateCourseViewModel untouched;
    // Uses a model of its own, because the one above already holds a course and could not show
    // that a null course leaves the id and the map unset.
    untouched.initForCourseEditing(nullptr);
    EXPECT_TRUE(untouched.existingCourseIDForRequest().isNull());
    EXPECT_EQ(untouched.courseMap(), nullptr);
}

// A course without score or quiz settings, or without some of their keys, keeps the values the model holds:
// zero points per quiz question, or score values left without a value, make every save of the course fail.
TEST(CourseFormModel, AbsentScoreAndQuizSettingsKeepTheirValues)
{
    Gateway gateway(false);
    struct Case {
        // Printed when an expectation fails, to tell which case it was.
        const char *what;
        JsonDictPtr course;
        // Expected to be 1.0 throughout, as no case stores this value; it shows that loading other
        // score keys does not disturb it.
        double earn;
        qint64 drop;
        double correct;
        double responding;
        double quizPoints;
    };
    const QString pointsKey = QStringLiteral("defaultPointsPerQuestion");
    // Each row lists the course and then the expected earn, drop, correct, responding and quiz
    // points. In "some keys" only responding 0.5, drop 4 and quiz 2.5 are stored, so earn and
    // correct stay at 1.0. Values of the wrong kind, a text or a number, count as absent.
    const Case cases[] = {
        { "no settings", courseWithSettings(JsonDict::create()), 1.0, 2, 1.0, 0.0, 1.0 },
        { "empty settings",
            JsonDict::create({ { text(kCourseScoreSettingsKey), JsonDict::create() },
                { text(kCourseQuizSettingsKey), JsonDict::create() } }),
            1.0, 2, 1.0, 0.0, 1.0 },
        { "some keys",
            JsonDict::create({ { text(kCourseScoreSettingsKey),
                                   JsonDict::create({ { text(SCORE_SETTINGS_POINTS_RESPONDING_KEY), 0.5 },
                                       { text(SCORE_SETTINGS_PARTICIPANT_DROP_SELECTION_KEY), 4 } }) },
                { text(kCourseQuizSettingsKey), JsonDict::create({ { pointsKey, 2.5 } }) } }),
            1.0, 4, 1.0, 0.5, 2.5 },
        { "settings that are no dictionaries",
            JsonDict::create({ { text(kCourseScoreSettingsKey), QStringLiteral("none") },
                { text(kCourseQuizSettingsKey), 3 } }),
            1.0, 2, 1.0, 0.0, 1.0 },
    };
    for (const Case &c : cases) {
        TWCreateCourseViewModel model;
        model.initForCourseEditing(c.course);
        const KeloScoreSettingsPtr score = model.scoreSettings();
        EXPECT_EQ(score->participantEarnPoints().toDouble(), c.earn) << c.what;
        EXPECT_EQ(score->participantDropSelection().toInt64(), c.drop) << c.what;
        EXPECT_EQ(score->pointsCorrectResponse().toDouble(), c.correct) << c.what;
        EXPECT_EQ(score->pointsResponding().toDouble(), c.responding) << c.what;
        // The total has to follow the loaded parts too: "some keys" gives 1.0 + 0.5 = 1.5.
        EXPECT_EQ(model.totalPossiblePointsPerQuestion(), c.correct + c.responding) << c.what;
        EXPECT_EQ(model.quizSettings()->defaultPointsPerQuestion(), c.quizPoints) << c.what;
    }

    // The opener's own records are loaded into, not replaced, and keep what the course lacks.
    TWCreateCourseViewModel model;
    // These values differ from the creation values of 1.0, so a load that reset the records to
    // their defaults would show up.
    auto score = KeloScoreSettings::scoreSettings();
    score->setPointsCorrectResponse(3.0);
    auto quiz = KeloQuizSettingsV1::quizSettings();
    quiz->setDefaultPointsPerQuestion(5.0);
    model.setScoreSettings(score);
    model.setQuizSettings(quiz);
    // Only the responding points are stored. The correct points keep their 3.0, the total becomes
    // 3.0 + 1.5 = 4.5, and the quiz record is left at 5.0.
    model.initForCourseEditing(JsonDict::create({ { text(kCourseScoreSettingsKey),
        JsonDict::create({ { text(SCORE_SETTINGS_POINTS_RESPONDING_KEY), 1.5 } }) } }));
    EXPECT_EQ(model.scoreSettings(), score);
    EXPECT_EQ(model.quizSettings(), quiz);
    EXPECT_EQ(score->pointsCorrectResponse().toDouble(), 3.0);
    EXPECT_EQ(score->pointsResponding().toDouble(), 1.5);
    EXPECT_EQ(model.totalPossiblePointsPerQuestion(), 4.5);
    EXPECT_EQ(quiz->defaultPointsPerQuestion(), 5.0);
}

// The connected flag alone decides, not the firmware text. Both halves therefore pair the flag
// with a text that seems to say the opposite.
TEST(CourseFormModel, TheEditLoadEnablesTheFrequencyButtonsOnlyWithABaseStation)
{
    const JsonDictPtr course = courseWithSettings(JsonDict::create());
    {
        // The inner block ends this gateway before the next one is made. The port reports a
        // firmware here, yet the model must not take it while disconnected.
        Gateway gateway(false, QStringLiteral("2.07"));
        TWCreateCourseViewModel model;
        model.initForCourseEditing(course);
        for (const char *name : { "isSubfrequency1AButtonEnabled", "isSubfrequency1DButtonEnabled",
                 "isSubfrequency2AButtonEnabled", "isSubfrequency2CButtonEnabled" })
            EXPECT_FALSE(model.property(name).toBool()) << name;
        EXPECT_TRUE(model.gatewayFirmwareString().isNull());
    }
    for (const QString &firmware : { QStringLiteral("2.07"), QStringLiteral("Base Not Connected") }) {
        // Built and torn down on each pass, so every firmware text meets a new port and a new
        // model.
        Gateway gateway(true, firmware);
        TWCreateCourseViewModel model;
        model.initForCourseEditing(course);
        for (const char group : { '1', '2' })
            for (const char letter : { 'A', 'B', 'C', 'D' }) {
                // Spells out eight property names, from isSubfrequency1AButtonEnabled to
                // isSubfrequency2DButtonEnabled. They must match the model's properties exactly:
                // QObject::property gives an invalid QVariant for an unknown name, and that reads
                // as false.
                const QByteArray name = QByteArray("isSubfrequency") + group + letter + "ButtonEnabled";
                EXPECT_TRUE(model.property(name.constData()).toBool()) << name.constData();
            }
        EXPECT_EQ(model.gatewayFirmwareString(), firmware);
    }
}

// A pick carries only a name, so the id has to be looked up in the institution list. Where two
// entries share the name, the later one wins: Riverside College gives r-2, not r-1.
TEST(CourseFormModel, APickedInstitutionSetsTheNameAndTheLastMatchingId)
{
    TWCreateCourseViewModel model;
    // Besides the duplicate name, the list holds a text that is no dictionary and an entry without
    // a name. The lookup must pass over both without stopping, as r-2 comes after the text.
    model.setInstitutions(JsonList::create({
        JsonDict::create({ { text(kInstitutionNameKey), QStringLiteral("Riverside College") },
            { text(kInstitutionIdKey), QStringLiteral("r-1") } }),
        JsonDict::create({ { text(kInstitutionNameKey), QStringLiteral("Hillcrest University") },
            { text(kInstitutionIdKey), QStringLiteral("h-1") } }),
        QStringLiteral("not an entry"),
        JsonDict::create({ { text(kInstitutionNameKey), QStringLiteral("Riverside College") },
            { text(kInstitutionIdKey), QStringLiteral("r-2") } }),
        JsonDict::create({ { text(kInstitutionIdKey), QStringLiteral("nameless") } }),
    }));
    // An object the model has never seen serves as the sender, and the next pick has none at all.
    // Both are heard, so the model does not filter by sender.
    QObject anyList;
    postPick(QStringLiteral("Riverside College"), &anyList);
    EXPECT_EQ(model.institutionName(), QStringLiteral("Riverside College"));
    EXPECT_EQ(model.institutionId(), QStringLiteral("r-2"));

    postPick(QStringLiteral("Hillcrest University"));
    EXPECT_EQ(model.institutionId(), QStringLiteral("h-1"));

    // A name no entry bears changes the name only; an empty one matches no entry without a name.
    postPick(QStringLiteral("Lakeside Academy"));
    EXPECT_EQ(model.institutionName(), QStringLiteral("Lakeside Academy"));
    EXPECT_EQ(model.institutionId(), QStringLiteral("h-1"));
    // The name becomes empty here while the id stays h-1. If a missing name were taken for an
    // empty one, the last entry would match and its id would replace h-1.
    postPick(QString());
    EXPECT_EQ(model.institutionId(), QStringLiteral("h-1"));

    // After the window closes the model hears no more picks.
    model.clearReferences();
    // The name is still the empty one from the pick before clearReferences. Had this pick been
    // heard, it would read Riverside College.
    postPick(QStringLiteral("Riverside College"));
    EXPECT_TRUE(model.institutionName().isEmpty());
}

} // namespace
