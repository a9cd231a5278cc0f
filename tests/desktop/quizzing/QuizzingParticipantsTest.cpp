// The quizzing session model's participants: clicker flags from answers, submissions counted once
// whatever the letter case of the id, the class progress sum, the attendees window's dictionaries and
// view, and the attendance count that replaces the participant count.
#include "QuizzingFixtures.h"

#include "live/ParticipantNotifications.h"
#include "quizzing/model/TWQuizzingSessionModel.h"

#include "frame/TWDependencyResolver.h"
#include "notifications/NotificationCenter.h"
#include "records/KeloParticipantInfoV2.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The anonymous namespace gives this id internal linkage, so another test file can have a kSession
// of its own.
const VantryID kSession = *VantryID::identifierFromString(u"10000000-0000-4000-8000-000000000002"_s);

class QuizzingParticipantsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With ten questions, an answer count of 10 means everything is answered, and a submitted
        // participant weighs 10 + 1 = 11 in the progress sum.
        KeloQuizV1Ptr quiz = KeloQuizV1::quiz();
        quiz->setNumberOfQuestions(10);
        m_model = std::make_unique<TWQuizzingSessionModel>(quiz, KeloCourse::course(), JsonDict::create(),
            KeloAllUserSettingsV1::allUserSettings(), kSession, nullptr, m_resolver);
    }

    // The name uses the first four characters of the id, so kAda and kBen both become "Student
    // 4b2a"; tests must tell participants apart by id or position, not by name. A shorter id such
    // as "c" is used whole.
    TWQuizzingSessionAttendeeAdapterPtr participant(const QString &id, int64_t answers, bool clicker = false)
    {
        auto p = TWQuizzingSessionAttendeeAdapter::quizzingSessionAttendeeAdapter();
        p->setUserId(id);
        p->setName(u"Student "_s + id.left(4));
        p->setAnswerCount(answers);
        p->setIsClicker(clicker);
        return p;
    }

    // The update holds one userAnswers entry with only the id and the clicker flag. It has no
    // question id and no answer count, so it suits tests of the flag but not of progress.
    static KeloAnswerUpdatePtr answerFrom(const QString &userId, bool clicker)
    {
        KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
        update->setUserAnswers(
            JsonList::create({ JsonDict::create({ { u"userId"_s, userId }, { u"isClicker"_s, clicker } }) }));
        return update;
    }

    // Members are destroyed in reverse order, so the resolver must stay declared before the model
    // that was constructed with it.
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWQuizzingSessionModel> m_model;
};

// The hex letters are in lower case, so toUpper() gives a really different spelling. An id made of
// digits alone would let the letter-case checks pass without testing anything.
const QString kAda = u"4b2a0c11-0000-4000-8000-00000000000a"_s;
const QString kBen = u"4b2a0c11-0000-4000-8000-00000000000b"_s;

} // namespace

TEST_F(QuizzingParticipantsTest, SubmissionIsCountedOnceWhicheverPathAndCaseItComesBy)
{
    // The session info names Ada in upper case as submitted; her clicker then reports all ten answers
    // under the lower-case id, and a submit push repeats it: still one submission.
    KeloSessionInfoV2Ptr info = quizSessionInfo(10);
    KeloParticipantInfoListV2Ptr participants = KeloParticipantInfoListV2::participantList();
    KeloParticipantInfoV2Ptr ada = KeloParticipantInfoV2::participant();
    ada->setUserId(VantryID::identifierFromString(kAda));
    ada->setQuestionsAnswered(10);
    ada->setAssessmentSubmitted(true);
    participants->setParticipants({ ada });
    info->setParticipantList(participants);
    m_model->setSessionInfo(info);
    EXPECT_EQ(m_model->submittedQuizzes(), 1);

    // Both are clickers, but only Ada has answered 10 of 10. Ben's 3 leave him unsubmitted, so the
    // count stays at 1 and 2 - 1 = 1 quiz remains.
    m_model->setAllParticipants({ participant(kAda, 10, true), participant(kBen, 3, true) });
    m_model->updateQuizSubmittedCountAfterResponseWasReceived();
    // False means that the id was already listed, here under its lower-case spelling.
    EXPECT_FALSE(m_model->addSubmittedParticipant(kAda.toUpper()));
    EXPECT_EQ(m_model->submittedQuizzes(), 1);
    EXPECT_EQ(m_model->remainingQuizzes(), 1);

    // Ben's clicker reaches the last question, then changes an answer back to none: he leaves the list.
    m_model->allParticipants()[1]->setAnswerCount(10);
    m_model->updateQuizSubmittedCountAfterResponseWasReceived();
    EXPECT_EQ(m_model->submittedQuizzes(), 2);
    EXPECT_EQ(m_model->remainingQuizzes(), 0);
    // At 9 of 10 Ben no longer counts as finished, and the next update takes him out again. A
    // clicker's place in the list therefore follows the current answer count and is not final.
    m_model->allParticipants()[1]->setAnswerCount(9);
    m_model->updateQuizSubmittedCountAfterResponseWasReceived();
    EXPECT_EQ(m_model->submittedParticipants(), QStringList { kAda });
    EXPECT_EQ(m_model->submittedQuizzes(), 1);
}

TEST_F(QuizzingParticipantsTest, RemainingNeverFallsBelowZeroWhenAttendanceLowersTheCount)
{
    // These two are not clickers, so their submissions are added by hand below instead of being
    // derived from their ten answers.
    m_model->setAllParticipants({ participant(kAda, 10), participant(kBen, 10) });
    m_model->addSubmittedParticipant(kAda);
    m_model->addSubmittedParticipant(kBen);
    // The posted count of 1 replaces the 2 participants set above while two submissions stay
    // listed. A plain subtraction would give 1 - 2 = -1, which must show as 0.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kQuizzingParticipantsCountShouldUpdateNotification), nullptr,
        { { u"attendeesCount"_s, 1 } });
    EXPECT_EQ(m_model->allParticipantsCount(), 1);
    EXPECT_EQ(m_model->remainingQuizzes(), 0);

    // After clean-up the model no longer listens.
    m_model->cleanup();
    // The value 7 differs from the stored 1, so an observer left registered would show up in the
    // check that follows.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kQuizzingParticipantsCountShouldUpdateNotification), nullptr,
        { { u"attendeesCount"_s, 7 } });
    EXPECT_EQ(m_model->allParticipantsCount(), 1);
}

TEST_F(QuizzingParticipantsTest, ClickerFlagsComeFromTheAnswersInAnyCaseAndTheSumCountsSubmissionsOneStepOn)
{
    m_model->setAllParticipants(
        { participant(kAda, 10), participant(kBen, 4), participant(u"c"_s, 7), participant(u"d"_s, 10) });
    // The participant was created as "d"; adding "D" must still give that participant the extra
    // step in the sum.
    m_model->addSubmittedParticipant(u"D"_s);
    // Ada's flag starts false and must be found through an upper-case id. Ben's answer says
    // outright that he is no clicker, so merely having answered does not set the flag.
    m_model->updateParticipantIsClickerState({ answerFrom(kAda.toUpper(), true), answerFrom(kBen, false) });
    EXPECT_TRUE(m_model->allParticipants()[0]->isClicker());
    EXPECT_FALSE(m_model->allParticipants()[1]->isClicker());

    // Ada (clicker, all answered) and d (submitted) count 11 each; Ben 4 and c 7.
    EXPECT_EQ(m_model->getSumOfAllAnswers(), 11.0 + 4 + 7 + 11);
    // Every participant submitted: the sum reaches the total the progress bar is measured against.
    m_model->addSubmittedParticipant(kBen);
    m_model->addSubmittedParticipant(u"c"_s);
    // Ben and c now count 11 each despite having only 4 and 7 answers, so the sum is 4 * 11 = 44.
    // Whole numbers this small are exact in a double, so comparing for equality is sound.
    EXPECT_EQ(m_model->getSumOfAllAnswers(), double(m_model->allParticipantsCount() * (10 + 1)));
}

TEST_F(QuizzingParticipantsTest, DictionariesReplaceTheirOwnEntryAndKeepThoseWhoLeft)
{
    m_model->setAllParticipants({ participant(kAda, 1), participant(kBen, 2) });
    m_model->updateParticipantIsClickerState({});
    ASSERT_EQ(m_model->allParticipantsDictionaries()->size(), 2);

    m_model->allParticipants()[0]->setAnswerCount(5);
    // Ben drops out of the participant list here, but his dictionary must stay behind at index 1.
    // Ada's new count of 5 must replace her entry at index 0, not add a third.
    m_model->setAllParticipants({ m_model->allParticipants()[0] });
    m_model->updateAllParticipantsDictionaries();
    const JsonListPtr dictionaries = m_model->allParticipantsDictionaries();
    ASSERT_EQ(dictionaries->size(), 2);
    const JsonDictPtr first = dictionaries->at(0).toDictionary();
    EXPECT_EQ(first->value(u"userId"_s).toString(), kAda);
    EXPECT_EQ(first->value(u"answerCount"_s).toInt64(), 5);
    // This pins the number of keys, so a key added to or removed from the participant's dictionary
    // has to be reflected here.
    EXPECT_EQ(first->keys().size(), 6);
    EXPECT_EQ(dictionaries->at(1).toDictionary()->value(u"userId"_s).toString(), kBen);
}

TEST_F(QuizzingParticipantsTest, AttendeesViewReadsTheModelAndAnEmptySessionOnceItIsGone)
{
    // The view is taken before the model gets its participants, so the values below can only be
    // right if it reads the model at the time of each call.
    const TWAttendeesQuizzingSessionPtr view = m_model->attendeesSession();
    // Current and all participants are separate lists: Ben is only in the second, so he has a
    // dictionary but is not a current participant.
    m_model->setCurrentParticipants({ participant(kAda, 3) });
    m_model->setAllParticipants({ participant(kAda, 3), participant(kBen, 0) });
    m_model->updateAllParticipantsDictionaries();
    m_model->setIsQuizActive(true);
    EXPECT_TRUE(view->isQuizActive());
    EXPECT_EQ(view->numberOfQuestions(), 10);
    EXPECT_EQ(view->currentParticipantUserIds(), QStringList { kAda });
    EXPECT_TRUE(view->isCurrentParticipant(kAda.toUpper()));
    EXPECT_TRUE(view->isCurrentParticipant(kAda.toLower()));
    EXPECT_FALSE(view->isCurrentParticipant(kBen));
    EXPECT_EQ(view->allParticipantsDictionaries()->size(), 2);
    EXPECT_EQ(view->observable(), m_model.get());

    // The test still holds the view when the model is destroyed. From here the view must answer
    // with false, an empty list or null instead of reaching for the old model.
    m_model.reset();
    EXPECT_FALSE(view->isQuizActive());
    EXPECT_TRUE(view->currentParticipantUserIds().isEmpty());
    EXPECT_FALSE(view->isCurrentParticipant(kAda));
    EXPECT_EQ(view->observable(), nullptr);
    // Cleaning up must also work on a view whose model has already gone.
    view->cleanup();
}
