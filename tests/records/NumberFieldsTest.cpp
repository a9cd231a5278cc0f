// Every number field of the records that carries points, scores, totals or coordinates, read from
// the service's JSON and written back: a value single precision cannot hold (1.1 is
// 1.100000023841858 there) stays exactly that value, and the JSON writer gives it back in its
// shortest exact digits.

#include "RecordFieldTable.h"
#include "core/VantryJSON.h"
#include "records/KeloParticipant.h"
#include "records/KeloQuestionV5.h"
#include "records/KeloQuizSettingsV1.h"
#include "records/KeloQuizV1.h"
#include "records/KeloRoster.h"
#include "records/KeloScoreSettings.h"
#include "records/KeloSessionResultsAnswer.h"
#include "records/KeloSessionResultsUser.h"
#include "records/KeloSessionResultsV1.h"
#include "records/KeloSessionV2.h"
#include "records/PointV1.h"
#include "records/TargetGradedAnswerPointV1.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using RecordFieldTable::parse;

// The values a single-precision step would change, and the text each is written as.
const std::vector<std::pair<double, const char *>> kValues
    = { { 1.1, "1.1" }, { 2.3, "2.3" }, { 0.1, "0.1" }, { 999.99, "999.99" }, { 123456.789, "123456.789" } };

// One row of the table that numberFields() builds. The two strings name the row in a failure
// trace. Both functions get the whole one-member dictionary, not the bare number, so that the
// record's own reader runs.
struct NumberField {
    const char *record;
    // Builds the JSON text and later looks up the written value, so it must be spelled exactly as
    // the record reads and writes it.
    const char *key;
    // The field's value read from {key: value}.
    std::function<double(const JsonValue &)> read;
    // The record read from {key: value} and written back; nothing for a record the client never writes.
    std::function<JsonDictPtr(const JsonValue &)> readAndWrite;
};

// Joins a record's static reader and a getter into one function: the reader's result is
// dereferenced and the getter invoked on it. Widening to double does not hide lost precision: a
// getter that returned float would give 1.100000023841858 for 1.1 and fail the exact comparison.
template <typename Reader, typename Getter>
std::function<double(const JsonValue &)> field(Reader reader, Getter getter)
{
    // Both pointers are captured by value because the returned function outlives this call.
    return [reader, getter](
               const JsonValue &tree) { return double(std::invoke(getter, *std::invoke(reader, tree))); };
}

// The roster is filled in place by a member function instead of being made by a static reader, so
// field() does not fit it.
KeloRoster rosterFrom(const JsonValue &tree)
{
    KeloRoster roster;
    roster.setupRosterFromDictionary(tree);
    return roster;
}

// The table the first test walks. A record with several number fields has a row for each, and
// nullptr as the last member makes an empty function, which the test takes as nothing to write. A
// new number field is covered by adding a row.
std::vector<NumberField> numberFields()
{
    const auto score = [](const JsonValue &(KeloScoreSettings::*getter)() const) {
        return [getter](const JsonValue &tree) {
            return (*KeloScoreSettings::setupScoreSettingsFromDictionary(tree).*getter)().toDouble();
        };
    };
    // Shared by the three score rows: the whole record is written back, and the test then picks
    // out the row's own key.
    const auto scoreWritten = [](const JsonValue &tree) {
        return KeloScoreSettings::dictionaryFromScoreSettings(
            KeloScoreSettings::setupScoreSettingsFromDictionary(tree));
    };
    return {
        { "KeloSessionV2", "defaultPointsPerQuestion",
            field(&KeloSessionV2::sessionFromDictionary, &KeloSessionV2::defaultPointsPerQuestion), nullptr },
        { "KeloQuizSettingsV1", "defaultPointsPerQuestion",
            field(&KeloQuizSettingsV1::quizSettingsFromDictionary,
                &KeloQuizSettingsV1::defaultPointsPerQuestion),
            [](const JsonValue &tree) {
                return KeloQuizSettingsV1::dictionaryFromQuizSettings(
                    KeloQuizSettingsV1::quizSettingsFromDictionary(tree));
            } },
        { "KeloScoreSettings", "participantEarnPoints", score(&KeloScoreSettings::participantEarnPoints),
            scoreWritten },
        { "KeloScoreSettings", "pointsCorrectResponse", score(&KeloScoreSettings::pointsCorrectResponse),
            scoreWritten },
        { "KeloScoreSettings", "pointsResponding", score(&KeloScoreSettings::pointsResponding),
            scoreWritten },
        { "KeloQuizV1", "pointsPerQuestion",
            [](const JsonValue &tree) {
                return KeloQuizV1::quizFromDictionary(tree)->pointsPerQuestion().toDouble();
            },
            nullptr },
        { "KeloParticipant", "totalEarnedPoints",
            field(&KeloParticipant::fromDictionary, &KeloParticipant::totalEarnedPoints), nullptr },
        { "KeloParticipant", "maxPossiblePoints",
            field(&KeloParticipant::fromDictionary, &KeloParticipant::maxPossiblePoints), nullptr },
        { "KeloRoster", "maxPossiblePoints",
            [](const JsonValue &tree) { return rosterFrom(tree).maxPossiblePoints(); }, nullptr },
        { "KeloQuestionV5", "maxPointsPossible",
            field(&KeloQuestionV5::questionFromDictionary, &KeloQuestionV5::maxPointsPossible), nullptr },
        { "KeloSessionResultsV1", "maxPointsPossible",
            field(&KeloSessionResultsV1::sessionResultsFromDictionary,
                &KeloSessionResultsV1::maxPointsPossible),
            nullptr },
        { "KeloSessionResultsV1", "avgEarnedPoints",
            field(
                &KeloSessionResultsV1::sessionResultsFromDictionary, &KeloSessionResultsV1::avgEarnedPoints),
            nullptr },
        { "KeloSessionResultsUser", "earnedPoints",
            field(&KeloSessionResultsUser::sessionResultsUserFromDictionary,
                &KeloSessionResultsUser::earnedPoints),
            nullptr },
        { "KeloSessionResultsAnswer", "scoring",
            field(&KeloSessionResultsAnswer::sessionResultsAnswerFromDictionary,
                &KeloSessionResultsAnswer::scoring),
            nullptr },
        { "PointV1", "x", field(&PointV1::pointFromDictionary, &PointV1::x),
            [](const JsonValue &tree) { return PointV1::pointFromDictionary(tree)->dictionaryFromPoint(); } },
        { "PointV1", "y", field(&PointV1::pointFromDictionary, &PointV1::y),
            [](const JsonValue &tree) { return PointV1::pointFromDictionary(tree)->dictionaryFromPoint(); } },
        { "TargetGradedAnswerPointV1", "x",
            field(&TargetGradedAnswerPointV1::answerPointFromDictionary, &TargetGradedAnswerPointV1::x),
            nullptr },
        { "TargetGradedAnswerPointV1", "y",
            field(&TargetGradedAnswerPointV1::answerPointFromDictionary, &TargetGradedAnswerPointV1::y),
            nullptr },
    };
}

// Runs 18 fields with five values each. For PointV1 and x the first text is {"x":1.1}: reading
// must give the double 1.1, writing must give the text 1.1, and reading the written dictionary
// must give the same double again.
TEST(NumberFields, ValuesSinglePrecisionCannotHoldAreReadAndWrittenExactly)
{
    for (const NumberField &f : numberFields()) {
        for (const auto &[value, text] : kValues) {
            SCOPED_TRACE(std::string(f.record) + "." + f.key + " = " + text);
            const std::string json = std::string("{\"") + f.key + "\":" + text + "}";
            const JsonValue tree = parse(json.c_str());
            // Compared exactly, without a tolerance: a near match would let a single-precision
            // step through.
            EXPECT_EQ(f.read(tree), value);
            if (!f.readAndWrite)
                continue;
            const JsonDictPtr written = f.readAndWrite(tree);
            ASSERT_TRUE(written);
            EXPECT_EQ(VantryJSON::toJSON(written->value(QString::fromLatin1(f.key))).toStdString(), text);
            // And read back again, the value is the same.
            EXPECT_EQ(f.read(JsonValue(written)), value);
        }
    }
}

// Checks the writer apart from any record, and reads each text back. 0.1 + 0.2 needs 17 digits
// because 0.3 is a different double; 1765177544123 fits in 64 bits and stays in plain digits,
// while 2 to the power 63 is one past the largest signed 64-bit integer.
TEST(NumberFields, TheJsonBridgeWritesTheShortestExactDecimal)
{
    const std::pair<double, const char *> cases[]
        = { { 1.1, "1.1" }, { 2.3, "2.3" }, { 999.99, "999.99" }, { 0.1 + 0.2, "0.30000000000000004" },
              { 1.0, "1" }, { 1e-7, "1e-07" }, { 1765177544123.0, "1765177544123" },
              // A whole number past 64 bits keeps an exponent: in plain digits the reader takes it for an
              // integer too big for it and refuses the whole text.
              { 9223372036854775808.0, "9.223372036854776e+18" } };
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(VantryJSON::toJSON(JsonValue(value)).toStdString(), text);
        VantryError error;
        // The number is wrapped in a list because Jansson by default accepts just an array or an
        // object as the root of a text. The error is checked as well as the value, so a refused
        // text is told apart from a wrong number.
        const JsonValue read = VantryJSON::loadFromJSON((std::string("[") + text + "]").c_str(), &error);
        EXPECT_FALSE(error);
        ASSERT_TRUE(read.isList());
        EXPECT_EQ(read.toList()->at(0).toDouble(), value);
    }
}

} // namespace
