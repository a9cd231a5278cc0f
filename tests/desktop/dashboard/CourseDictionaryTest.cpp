// Course records as the service sends them become the dictionaries the dashboard hands around.
#include "dashboard/CourseDictionary.h"

#include "core/VantryJSON.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks how course records with dates in milliseconds become dictionaries with dates in seconds,
// missing keys filled in and unlisted keys dropped. Records and expected results are both written
// as JSON text and parsed here; the table of build cases states only what differs from kDefaults,
// and withDefaults() joins the two. The later tests cover the archived flag, the matching of ids
// and the conversion that changes a record in place. Text that does not parse to a dictionary
// records a failure but yields an empty one, so the test goes on without a null pointer.
JsonDictPtr dictionary(const char *json)
{
    const JsonDictPtr d = VantryJSON::loadFromJSON(json).toDictionary();
    EXPECT_TRUE(d) << json;
    return d ? d : JsonDict::create();
}

QString text(const JsonValue &value)
{
    return VantryJSON::toJSON(value);
}

// What every course built from a record with only "id" and "name" holds besides them.
constexpr char kDefaults[] = R"("courseId":"","term":"","institutionId":"","startDate":0,"endDate":0,
    "meetingTimes":[],
    "scoreSettings":{"participantEarnPoints":1.0,"participantDropSelection":2,"pointsCorrectResponse":1.0,
                     "pointsResponding":0.0},
    "quizSettings":{"defaultPointsPerQuestion":1.0})";

// A replacement works on whole top-level keys: an entry for scoreSettings displaces the complete
// default object, so such a case has to spell out all four inner values and not just the changed
// ones.
JsonDictPtr withDefaults(const QString &entries)
{
    // Of two equal keys the later one is read.
    return dictionary(("{" + QString::fromLatin1(kDefaults) + "," + entries + "}").toUtf8().constData());
}

struct BuildCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *name;
    const char *record;
    // Entries besides the defaults; a key named here replaces its default.
    const char *expected;
};

class CourseDictionaryBuild : public ::testing::TestWithParam<BuildCase> { };

} // namespace

// Kinds count: dates and the drop selection are integers, the points reals (JsonValue equality
// tells integer from real, and ignores key order).
TEST_P(CourseDictionaryBuild, KeepsExactlyTheListedKeysWithTheirDefaults)
{
    const BuildCase &c = GetParam();
    const JsonDictPtr expected = withDefaults(QString::fromUtf8(c.expected));
    const JsonDictPtr built = CourseDictionary::formatCourseInfoFromDictionary(dictionary(c.record));
    // Compares whole values, so a surplus key fails just like a missing one. That is how the case
    // EveryTextKey shows that roster, userId and searchNames are dropped.
    EXPECT_EQ(JsonValue(built), JsonValue(expected))
        << "built:    " << qPrintable(text(built)) << "\nexpected: " << qPrintable(text(expected));
}

// Dates lose their fraction first and are then divided by 1000, dropping the remainder toward
// zero: 1999.9 becomes 1999 and then 1, -999.5 becomes -999 and then 0, and -1500 becomes -1, not
// -2. Settings differ in how they fill gaps: a scoreSettings object lacking a key gets that key's
// default, while an empty quizSettings object reads 0.0, although a record with no quizSettings at
// all gets 1.0.
INSTANTIATE_TEST_SUITE_P(Records, CourseDictionaryBuild,
    ::testing::Values(BuildCase { "OnlyIdAndName", R"({"id":"ABC-1","name":"Physics"})",
                          R"("id":"ABC-1","name":"Physics")" },
        BuildCase { "EveryTextKey",
            R"({"id":"c","name":"N","courseId":"PHY101","term":"Fall","institutionId":"i-1",
                "institutionName":"Uni","roster":[{"id":"s"}],"userId":"u","searchNames":["x"]})",
            R"("id":"c","name":"N","courseId":"PHY101","term":"Fall","institutionId":"i-1",
               "institutionName":"Uni")" },
        BuildCase { "DatesTruncateTowardZero", R"({"id":"c","startDate":1700000000999,"endDate":-1500})",
            R"("id":"c","startDate":1700000000,"endDate":-1)" },
        BuildCase { "FractionalMillisecondsAreTruncatedFirst",
            R"({"id":"c","startDate":1999.9,"endDate":-999.5})", R"("id":"c","startDate":1,"endDate":0)" },
        BuildCase { "MeetingTimesInOrder", R"({"id":"c","meetingTimes":[1700000003000,1600000000500,-2500]})",
            R"("id":"c","meetingTimes":[1700000003,1600000000,-2])" },
        BuildCase { "MeetingTimesThatAreNoListReadEmpty", R"({"id":"c","meetingTimes":"soon"})",
            R"("id":"c","meetingTimes":[])" },
        BuildCase { "ArchivedAtZero", R"({"id":"c","dateArchived":0})", R"("id":"c","dateArchived":0)" },
        BuildCase { "ArchivedDateInSeconds", R"({"id":"c","dateArchived":1700000000123})",
            R"("id":"c","dateArchived":1700000000)" },
        BuildCase { "SettingsAndGatewayDataUnchanged",
            R"({"id":"c","settings":{"baseFrequencyCode1":"A","pollingTimerSecs":30},
                "qdrGatewayData":{"lms":"canvas","ids":[1,2]}})",
            R"("id":"c","settings":{"baseFrequencyCode1":"A","pollingTimerSecs":30},
               "qdrGatewayData":{"lms":"canvas","ids":[1,2]})" },
        BuildCase { "ScoreSettingsFillOnlyTheirFourKeys",
            R"({"id":"c","scoreSettings":{"pointsResponding":0.5,"participantDropSelection":3.7,"other":9}})",
            R"("id":"c","scoreSettings":{"participantEarnPoints":1.0,"participantDropSelection":3,
               "pointsCorrectResponse":1.0,"pointsResponding":0.5})" },
        BuildCase { "EmptyQuizSettingsReadZero", R"({"id":"c","quizSettings":{}})",
            R"("id":"c","quizSettings":{"defaultPointsPerQuestion":0.0})" },
        BuildCase { "QuizSettingsValueAsReal", R"({"id":"c","quizSettings":{"defaultPointsPerQuestion":2}})",
            R"("id":"c","quizSettings":{"defaultPointsPerQuestion":2.0})" }),
    [](const ::testing::TestParamInfo<BuildCase> &info) { return std::string(info.param.name); });

TEST(CourseDictionary, ARecordWithoutIdOrNameLeavesThemOut)
{
    const JsonDictPtr built = CourseDictionary::formatCourseInfoFromDictionary(dictionary(R"({"term":"T"})"));
    for (const QString &key :
        { u"id"_s, u"name"_s, u"institutionName"_s, u"dateArchived"_s, u"settings"_s, u"qdrGatewayData"_s })
        EXPECT_FALSE(built->contains(key)) << qPrintable(key);
    // The eight are the keys of kDefaults: three texts, two dates, the meeting times and the two
    // settings objects. A new default key changes this number and the one below.
    EXPECT_EQ(built->size(), 8);
    // Nothing at all builds the defaults rather than failing.
    EXPECT_EQ(CourseDictionary::formatCourseInfoFromDictionary(nullptr)->size(), 8);
}

TEST(CourseDictionary, ArchivedWhenTheKeyIsPresentWhateverItsValue)
{
    // A date of 0 still means archived, so code that wants a course to count as active has to
    // leave the key out and not set it to zero.
    EXPECT_TRUE(CourseDictionary::getIsCourseArchived(dictionary(R"({"dateArchived":0})")));
    EXPECT_TRUE(CourseDictionary::getIsCourseArchived(dictionary(R"({"dateArchived":1700000000})")));
    EXPECT_FALSE(CourseDictionary::getIsCourseArchived(dictionary(R"({"id":"c","endDate":0})")));
    // A null dictionary reads as not archived, so callers need no check of their own.
    EXPECT_FALSE(CourseDictionary::getIsCourseArchived(nullptr));
    // Built from a record, in either shape.
    EXPECT_TRUE(CourseDictionary::getIsCourseArchived(
        CourseDictionary::formatCourseInfoFromDictionary(dictionary(R"({"dateArchived":0})"))));
}

TEST(CourseDictionary, TheSameCourseIgnoresLetterCase)
{
    // Letter case is all that may differ: "ABC-1" and "abc-1" are one course, "abc-2" is another.
    const JsonDictPtr upper = dictionary(R"({"id":"ABC-1"})");
    EXPECT_TRUE(CourseDictionary::isSameCourse(upper, dictionary(R"({"id":"abc-1"})")));
    EXPECT_FALSE(CourseDictionary::isSameCourse(upper, dictionary(R"({"id":"abc-2"})")));
    // A course without an id is no course to match, not even another one without.
    EXPECT_FALSE(CourseDictionary::isSameCourse(dictionary("{}"), dictionary("{}")));
    // The same comparison against a bare id, for callers that hold no second dictionary.
    EXPECT_TRUE(CourseDictionary::hasIdentifier(upper, u"Abc-1"_s));
}

TEST(CourseDictionary, AServiceRecordKeepsItsKeysWithDatesInSeconds)
{
    const JsonDictPtr record = dictionary(
        R"({"id":"c","startDate":1700000000500,"meetingTimes":[2500],"roster":[],"scoreSettings":{"x":1}})");
    // Works on the record itself, which is read again below: 1700000000500 becomes 1700000000 and
    // 2500 becomes 2. Unlike formatCourseInfoFromDictionary it keeps roster and leaves
    // scoreSettings without the default keys, but a missing endDate is added as 0. A record
    // converted here must not go through formatCourseInfoFromDictionary afterwards, which would
    // divide its dates by 1000 again.
    CourseDictionary::convertRecordDatesToSeconds(record);
    EXPECT_EQ(JsonValue(record),
        JsonValue(dictionary(R"({"id":"c","startDate":1700000000,"endDate":0,"meetingTimes":[2],"roster":[],
                               "scoreSettings":{"x":1}})")));
    // With no meeting times in the record the key is still added, as an empty list, so readers
    // find a list either way.
    const JsonDictPtr bare = dictionary(R"({"id":"c"})");
    CourseDictionary::convertRecordDatesToSeconds(bare);
    EXPECT_EQ(text(bare->value(u"meetingTimes"_s)), u"[]"_s);
}
