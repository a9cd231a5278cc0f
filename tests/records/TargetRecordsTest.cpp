/*
 * Checks the records for target questions: the tree of regions, geometries, points and graded
 * answers, and the request and response records around it. Most tests parse JSON text or build a
 * dictionary, hand it to a static reader and walk the result down to single points. Others start
 * from makers that take no JSON and check the defaults. Ownership is a recurring concern: a deep
 * copy must be independent of its source, a request keeps its own list, and a graded response
 * holds on to the list of the reply itself.
 */
#include "core/VantryJSON.h"
#include "records/TargetDataV1.h"
#include "records/TargetGradedRequestV1.h"
#include "records/TargetGradedResponseV1.h"
#include "records/TargetUpdateResponse.h"

#include <gtest/gtest.h>

namespace {

// Both identifiers contain only digits and upper-case letters, so description(), which prints
// upper case, can be compared with them directly.
constexpr char kAnswerId[] = "11111111-2222-3333-4444-555555555555";
constexpr char kUserId[] = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

// Parses a new tree on each call, so a test may change what it builds without affecting another.
// The gaps are deliberate: the second region has no geometry, and the second answer location has
// only an x.
JsonValue targetTree()
{
    return VantryJSON::loadFromJSON(QStringLiteral(R"({
        "correctLocations": [
            {"geometry": {"className": "KELO_Polygon",
                          "coordinates": [{"index": 0, "x": 0.1, "y": 0.2}, {"index": 1, "x": 0.9, "y": 0.8}]}},
            {}],
        "gradedAnswers": [
            {"answerId": "%1", "userId": "%2", "answerGraded": true,
             "answerLocations": [{"index": 4, "x": 0.5, "y": 0.25, "answerCorrect": true}, {"x": 0.75}]}]
    })")
                                        .arg(QLatin1String(kAnswerId), QLatin1String(kUserId)));
}

} // namespace

TEST(TargetDataV1, ReadsTheWholeTreeInOrder)
{
    const TargetDataV1Ptr data = TargetDataV1::targetDataWithDictionary(targetTree());
    // Sizes are asserted before indexing, so a short list ends the test instead of being read past
    // its end.
    ASSERT_EQ(data->correctLocations().size(), 2u);
    const GeometryV1Ptr first = data->correctLocations()[0]->geometry();
    EXPECT_EQ(first->className(), "KELO_Polygon");
    ASSERT_EQ(first->coordinates().size(), 2u);
    EXPECT_EQ(first->coordinates()[1]->index(), 1);
    EXPECT_EQ(first->coordinates()[1]->x(), 0.9);
    EXPECT_EQ(first->coordinates()[1]->y(), 0.8);

    // A region without "geometry" still gets one: no class name, no points.
    const GeometryV1Ptr second = data->correctLocations()[1]->geometry();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->className().isNull());
    EXPECT_TRUE(second->coordinates().empty());

    ASSERT_EQ(data->gradedAnswers().size(), 1u);
    const TargetGradedAnswerV1Ptr answer = data->gradedAnswers()[0];
    EXPECT_EQ(answer->answerId()->description(), kAnswerId);
    EXPECT_EQ(answer->userId()->description(), kUserId);
    EXPECT_TRUE(answer->answerGraded());
    ASSERT_EQ(answer->answerLocations().size(), 2u);
    EXPECT_EQ(answer->answerLocations()[0]->index(), 4);
    EXPECT_EQ(answer->answerLocations()[0]->y(), 0.25);
    EXPECT_TRUE(answer->answerLocations()[0]->answerCorrect());
    EXPECT_EQ(answer->answerLocations()[1]->x(), 0.75);
    EXPECT_EQ(answer->answerLocations()[1]->y(), 0.0) << "a missing coordinate reads 0";
    EXPECT_FALSE(answer->answerLocations()[1]->answerCorrect());
}

TEST(TargetDataV1, MissingListsKeepTheEmptyDefaults)
{
    // The three documents leave out both lists, then the graded answers, then the correct
    // locations. An absent list and an empty one have to look the same to the caller.
    for (const char *json : { "{}", R"({"correctLocations": []})", R"({"gradedAnswers": []})" }) {
        const TargetDataV1Ptr data = TargetDataV1::targetDataWithDictionary(VantryJSON::loadFromJSON(json));
        EXPECT_TRUE(data->correctLocations().empty()) << json;
        EXPECT_TRUE(data->gradedAnswers().empty()) << json;
    }
}

TEST(TargetDataV1, DeepCopySharesNothing)
{
    const TargetDataV1Ptr original = TargetDataV1::targetDataWithDictionary(targetTree());
    const TargetDataV1Ptr copy = original->copy();

    // Different addresses at the region and at its geometry show that the copy goes below the
    // top-level lists.
    const GeometryV1Ptr copiedGeometry = copy->correctLocations()[0]->geometry();
    EXPECT_NE(copy->correctLocations()[0].get(), original->correctLocations()[0].get());
    EXPECT_NE(copiedGeometry.get(), original->correctLocations()[0]->geometry().get());
    // The point has to be changed before setCoordinates empties the list it is reached through.
    // The original must still read 0.1 for x afterwards.
    copiedGeometry->coordinates()[0]->setX(0.6);
    copiedGeometry->setClassName("other");
    copiedGeometry->setCoordinates({});

    // Kept in a local because the copy's list of answers is emptied below, while the answer itself
    // is still needed for the last check.
    const TargetGradedAnswerV1Ptr copiedAnswer = copy->gradedAnswers()[0];
    copiedAnswer->answerLocations()[0]->setAnswerCorrect(false);
    copiedAnswer->setAnswerGraded(false);
    copy->setGradedAnswers({});

    // Each change made to the copy is now looked for in the original: class name, points, list of
    // answers and both flags must be as they were parsed.
    const GeometryV1Ptr geometry = original->correctLocations()[0]->geometry();
    EXPECT_EQ(geometry->className(), "KELO_Polygon");
    ASSERT_EQ(geometry->coordinates().size(), 2u);
    EXPECT_EQ(geometry->coordinates()[0]->x(), 0.1);
    ASSERT_EQ(original->gradedAnswers().size(), 1u);
    EXPECT_TRUE(original->gradedAnswers()[0]->answerGraded());
    EXPECT_TRUE(original->gradedAnswers()[0]->answerLocations()[0]->answerCorrect());
    EXPECT_EQ(copiedAnswer->answerId(), original->gradedAnswers()[0]->answerId());
}

TEST(PointV1, MakersAndWriter)
{
    // The maker takes only the coordinates; the index starts at 0 until it is set.
    const PointV1Ptr made = PointV1::pointWithX(0.25, 0.75);
    EXPECT_EQ(made->index(), 0);
    EXPECT_EQ(made->x(), 0.25);
    EXPECT_EQ(made->y(), 0.75);
    made->setIndex(2);
    const JsonDictPtr written = made->dictionaryFromPoint();
    EXPECT_EQ(VantryJSON::toJSON(written), R"({"index":2,"x":0.25,"y":0.75})");
    // The kinds are checked as well as the text, because a whole real is written without a
    // fraction: 1.0 appears as 1, just as an integer would.
    EXPECT_EQ(written->value("index").kind(), JsonValue::Kind::Integer);
    EXPECT_EQ(written->value("x").kind(), JsonValue::Kind::Real);

    // An empty dictionary still gives a point, with zeros, rather than null.
    const PointV1Ptr empty = PointV1::pointFromDictionary(JsonDict::create());
    EXPECT_EQ(empty->index(), 0);
    EXPECT_EQ(empty->x(), 0.0);
}

TEST(TargetGradedRequestV1, Defaults)
{
    const TargetGradedRequestV1Ptr request = TargetGradedRequestV1::targetGradedRequest();
    EXPECT_EQ(request->className(), "KELO_Polygon");
    EXPECT_EQ(request->geometryType(), 1);
    EXPECT_TRUE(request->correctLocations().empty());

    // The caller's vector is emptied after the request is made. The request must still hold one
    // location, so it can't merely refer to the caller's vector.
    std::vector<TargetGradeLocationV1Ptr> locations { TargetGradeLocationV1::targetGradeLocation() };
    const auto fromLocations = TargetGradedRequestV1::targetGradedRequestFromTargetGradeLocations(locations);
    locations.clear();
    ASSERT_EQ(fromLocations->correctLocations().size(), 1u) << "the request keeps its own list";
    EXPECT_EQ(fromLocations->className(), "KELO_Polygon");
    EXPECT_EQ(fromLocations->geometryType(), 1);
}

TEST(TargetGradedResponseV1, KeepsTheReplysListsOrNothing)
{
    // The reply has graded answers but no "correctLocations", so one document covers both a list
    // that is present and one that is absent.
    const JsonValue reply = VantryJSON::loadFromJSON(
        QStringLiteral(R"({"questionId": "%1", "gradedAnswers": [{"answerGraded": true}]})")
            .arg(QLatin1String(kAnswerId)));
    const TargetGradedResponseV1Ptr response
        = TargetGradedResponseV1::targetGradedResponseFromDictionary(reply);
    EXPECT_EQ(response->questionId()->description(), kAnswerId);
    EXPECT_FALSE(response->correctLocations()) << "unset, not an empty list";
    // Comparing addresses shows that the response shares the list object with the parsed reply
    // instead of copying it. A change made through one is therefore visible through the other.
    EXPECT_EQ(response->gradedAnswers().get(), reply.toDictionary()->value("gradedAnswers").toList().get());

    // A response from the maker starts with an empty list, whereas one read from a reply without
    // the key has none. Code that handles both has to check for null first.
    const TargetGradedResponseV1Ptr fresh = TargetGradedResponseV1::targetGradedResponse();
    ASSERT_TRUE(fresh->correctLocations());
    EXPECT_TRUE(fresh->correctLocations()->isEmpty());
}

TEST(TargetUpdateResponse, AlwaysReadsTargetData)
{
    // Reading an empty dictionary still creates target data with empty lists, while the plain
    // maker leaves it null.
    const TargetUpdateResponsePtr none
        = TargetUpdateResponse::targetUpdateResponseFromDictionary(JsonDict::create());
    EXPECT_FALSE(none->questionId());
    ASSERT_TRUE(none->targetData());
    EXPECT_TRUE(none->targetData()->correctLocations().empty());
    EXPECT_FALSE(TargetUpdateResponse::targetUpdateResponse()->targetData());

    // The malformed question identifier only leaves that field unset; the target data next to it
    // is still read, with both of its regions.
    const JsonDictPtr reply
        = JsonDict::create({ { "questionId", "malformed" }, { "targetData", targetTree() } });
    const TargetUpdateResponsePtr some = TargetUpdateResponse::targetUpdateResponseFromDictionary(reply);
    EXPECT_FALSE(some->questionId());
    EXPECT_EQ(some->targetData()->correctLocations().size(), 2u);
}
