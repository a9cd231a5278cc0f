/*
 * Checks the quiz records from three sides: what the readers take from a reply, what the makers
 * start with, and how the delete request holds its ids. The reader checks are rows run once on a
 * small fixture and once on an empty dictionary. Reader and maker defaults are tested apart
 * because they differ: a quiz read without points has none, while a newly made one has 1.
 */
#include "RecordFieldTable.h"

#include "records/KeloCreateQuizzingSessionResponseV1.h"
#include "records/KeloQuizAddQuestionRequest.h"
#include "records/KeloQuizCountResponseV1.h"
#include "records/KeloQuizDeleteQuestionRequest.h"
#include "records/KeloQuizUpdateRequestV1.h"
#include "records/KeloQuizV1.h"
#include "records/KeloQuizzingEnabledResponseV1.h"

using namespace RecordFieldTable;
using namespace Qt::Literals::StringLiterals;

TEST(QuizRecords, ReadEachFieldAndItsDefault)
{
    // Binds the quiz reader, so that a row names only its getter. The reply records further down
    // have a reader each and call `probe` in full.
    const auto quiz = [](auto getter) { return probe(&KeloQuizV1::quizFromDictionary, getter); };
    // Identifiers come out in upper case whatever the reply's case. Dropping milliseconds cuts
    // towards zero, also before 1970: -1500 gives -1, where rounding down would give -2.
    checkRows({
        { "name", R"({"name":"Quiz 1"})", quiz(&KeloQuizV1::name), R"("Quiz 1")", "unset" },
        { "courseId", R"({"courseId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", quiz(&KeloQuizV1::courseId),
            "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3", "unset" },
        // Whole seconds: the milliseconds are dropped, not rounded.
        { "startDate", R"({"startDate":1999})", quiz(&KeloQuizV1::startDate), "1", "unset" },
        { "startDate below a second", R"({"startDate":999})", quiz(&KeloQuizV1::startDate), "0", "unset" },
        { "endDate", R"({"endDate":-1500})", quiz(&KeloQuizV1::endDate), "-1", "unset" },
        { "numberOfQuestions", R"({"numberOfQuestions":10})", quiz(&KeloQuizV1::numberOfQuestions), "10",
            "0" },
        // Untested: read from a dictionary without them, the points and question type are not the
        // maker's defaults but nothing and 0.
        { "pointsPerQuestion", R"({"pointsPerQuestion":2.5})", quiz(&KeloQuizV1::pointsPerQuestion), "2.5",
            "unset" },
        { "defaultQuestionType", R"({"defaultQuestionType":3})", quiz(&KeloQuizV1::defaultQuestionType), "3",
            "0" },
        { "utcOffset", R"({"utcOffset":"-05:00"})", quiz(&KeloQuizV1::utcOffset), R"("-05:00")", "unset" },
    });

    // The malformed id lacks its last group of digits. It must read as unset, just like a missing
    // one, and not as a partly filled identifier.
    checkRows({
        { "create reply id", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            probe(&KeloCreateQuizzingSessionResponseV1::createQuizzingSessionResponseFromDictionary,
                &KeloCreateQuizzingSessionResponseV1::identifier),
            "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3", "unset" },
        { "create reply id malformed", R"({"id":"0a1b2c3d-4e5f-6a7b-8c9d"})",
            probe(&KeloCreateQuizzingSessionResponseV1::createQuizzingSessionResponseFromDictionary,
                &KeloCreateQuizzingSessionResponseV1::identifier),
            "unset", "unset" },
        { "count", R"({"count":7})",
            probe(&KeloQuizCountResponseV1::quizCountResponseFromDictionary, &KeloQuizCountResponseV1::count),
            "7", "0" },
        { "enabled", R"({"enabled":true})",
            probe(&KeloQuizzingEnabledResponseV1::quizzingEnabledResponseFromDictionary,
                &KeloQuizzingEnabledResponseV1::enabled),
            "true", "false" },
    });
}

TEST(QuizRecords, MakersGiveTheirDefaults)
{
    const KeloQuizV1Ptr quiz = KeloQuizV1::quiz();
    EXPECT_EQ(show(quiz->pointsPerQuestion()), "1");
    EXPECT_EQ(quiz->defaultQuestionType(), 1);
    // Only points and question type get a starting value; name and dates stay unset until someone
    // sets them.
    EXPECT_EQ(show(quiz->name()), "unset");
    EXPECT_EQ(show(quiz->startDate()), "unset");

    const KeloQuizUpdateRequestV1Ptr update = KeloQuizUpdateRequestV1::quizUpdateRequest();
    // Unlike the quiz's name, the update request's session name starts as an empty text, which
    // `show` gives as two quotes.
    EXPECT_EQ(show(update->sessionName()), R"("")");
    EXPECT_EQ(update->numberOfQuestions(), 0);
    EXPECT_TRUE(update->pointsPerQuestion().isNumber());
    EXPECT_EQ(update->defaultQuestionType(), 0);

    // The null identifier, not an unset one.
    const KeloQuizAddQuestionRequestPtr add = KeloQuizAddQuestionRequest::addQuestionRequest();
    EXPECT_EQ(show(add->insertReferenceQuestionId()), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(add->numberQuestionsToAdd(), 0);

    const KeloQuizDeleteQuestionRequestPtr del = KeloQuizDeleteQuestionRequest::deleteQuestionRequest();
    // An empty list, not a null one, which would show as "unset".
    EXPECT_EQ(show(del->deletedQuestionIds()), "[]");
}

TEST(QuizRecords, DeleteRequestKeepsItsOwnCopyOfTheIds)
{
    const KeloQuizDeleteQuestionRequestPtr request = KeloQuizDeleteQuestionRequest::deleteQuestionRequest();
    const JsonListPtr ids = JsonList::create({ u"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"_s });
    request->setDeletedQuestionIds(ids);
    // Changing the caller's list after the setter has run must not reach the request; if the
    // setter kept the pointer, "later" would show up in the next check.
    ids->append(u"later"_s);
    EXPECT_EQ(show(request->deletedQuestionIds()), R"(["0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"])");
    // Passing null clears the ids to an empty list, so the getter never falls back to unset here.
    request->setDeletedQuestionIds(nullptr);
    EXPECT_EQ(show(request->deletedQuestionIds()), "[]");
}
