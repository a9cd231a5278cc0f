// The polling session model fed the service's pushed events as the live toolbar hands them on:
// started questions, answer updates, joins, leaves and responded marks, and what it posts.
#include "TelemetryTestSupport.h"

#include "session/TWPollingSessionModel.h"

#include "frame/KeloCache.h"
#include "results/ResponsesAdapter.h"

#include "notifications/NotificationCenter.h"
#include "records/TargetDataV1.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// In lower case on purpose: some tests push it in upper case to check that ids match whatever
// their letter case.
const QString kQuestionId = u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s;

// Drives a live model without any service: m_poll plays the sender of question starts, the tests
// call the model with updates, joins and leaves, and m_posted keeps the notifications with their
// user info. The calls take effect before they return, so nothing here waits.
class PollingSessionModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this call the model takes no question starts, as the past-session case below
        // shows.
        m_model.observeQuestionStarts(&m_poll);
        // The observers are registered with the model as the object. A start posted by m_poll is
        // therefore not recorded, only the model's own announcement under the same name.
        for (const char *name :
            { kUpdateVotesNotification, kUpdateResultsViewModelPropertyBindingsNotification,
                kPollingSessionAttendeesCountDidUpdateNotification,
                kPollingSessionAttendeesResponsesDidUpdateNotification, kOnPollingStartedNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), &m_model,
                [this](const Notification &n) { m_posted.append(n); });
    }

    // Keeps the order of posting, which some tests compare exactly.
    QStringList postedNames() const
    {
        QStringList names;
        for (const Notification &n : m_posted)
            names.append(n.name);
        return names;
    }

    // Starts a question as the poll window's model announces it.
    KeloQuestionV5Ptr start(const QString &id, uint16_t type = kQuestionTypeMulti)
    {
        // The caller gets the same question object the model will hold, so a test can change it or
        // read it directly.
        KeloQuestionV5Ptr q = KeloQuestionV5::question();
        q->setIdentifier(VantryID::identifierFromString(id));
        q->setQuestionType(type);
        // One more than the questions already there: 1 for the first, 2 for the second. Questions
        // therefore sort in the order they are started.
        q->setQuestionNumber(m_model.sortedQuestions().size() + 1);
        // The sender matters as much as the name, since the model listens to m_poll alone.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingStartedNotification), &m_poll,
            { { QString::fromLatin1(kQuestionKey), QVariant::fromValue(q) } });
        return q;
    }

    // Builds an update with a single bucket. The outer key k is not used to look votes up: the
    // tests read the counts by the label inside, so label c with count 4 gives 4 votes under c.
    static KeloAnswerUpdatePtr update(const QString &questionId, const QString &label, int count)
    {
        KeloAnswerUpdatePtr u = KeloAnswerUpdate::answerUpdate();
        u->setQuestionId(VantryID::identifierFromString(questionId));
        u->setQuestionAnswerBuckets(JsonDict::create({ { u"k"_s,
            JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), label },
                { QString::fromLatin1(kBucketCountValueKey), count } }) } }));
        return u;
    }

    int countPosts() const
    {
        return int(
            postedNames().count(QString::fromLatin1(kPollingSessionAttendeesCountDidUpdateNotification)));
    }
    // Searches from the newest notification back. It returns -1 when no count was posted, which
    // cannot be mistaken for a real count, not even for 0.
    qlonglong lastCount() const
    {
        for (auto it = m_posted.crbegin(); it != m_posted.crend(); ++it)
            if (it->name == QLatin1String(kPollingSessionAttendeesCountDidUpdateNotification))
                return it->userInfo.value(QString::fromLatin1(kAttendeesCountKey)).toLongLong();
        return -1;
    }

    // Both objects are declared before the model and so outlive it.
    QObject m_listener;
    QObject m_poll;
    // Built without a past session and without an API, so the tests must keep to what the model
    // does with pushed events.
    TWPollingSessionModel m_model { nullptr, nullptr, KeloCourse::course(), u"remote"_s, nullptr };
    QList<Notification> m_posted;
};

// The same with the question pictures in a private image cache.
class PollingSessionPicturesTest : public PollingSessionModelTest {
protected:
    // The pictures have one fixed size, so a changed picture cannot be noticed by its dimensions
    // alone.
    static QImage filled(QColor colour)
    {
        QImage image(400, 250, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // The middle of a picture is of the colour, within what JPEG keeps of it.
    static bool shows(const QImage &image, QColor colour)
    {
        // A null image has no middle pixel to read.
        if (image.isNull())
            return false;
        // Comparing the middle avoids the edges. A tolerance of 40 per channel still tells the
        // colours apart, as pure red and pure blue differ by 255 in two channels.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        return std::abs(middle.red() - colour.red()) < 40 && std::abs(middle.green() - colour.green()) < 40
            && std::abs(middle.blue() - colour.blue()) < 40;
    }
    // Uses at(), so a missing adapter throws instead of reading past the end.
    ResultsAdapterPtr adapter(std::size_t index) const { return m_model.sortedResultsAdapters().at(index); }

    // Declared before m_cacheHome, which needs its path. The base fixture, model included, is
    // already built when the variable is set.
    QTemporaryDir m_cache;
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_cache.path()) };
};

const QString kSecondId = u"11111111-2222-4333-8444-555555555555"_s;

} // namespace

// The list must hold the very object that was announced, and the adapter must point to it as well,
// so later changes to the question are seen in both places.
TEST_F(PollingSessionModelTest, StartedQuestionIsAppendedWithAnAdapterAndAnnouncedWithoutUserInfo)
{
    const KeloQuestionV5Ptr q = start(kQuestionId);
    ASSERT_EQ(m_model.sortedQuestions().size(), 1u);
    EXPECT_EQ(m_model.sortedQuestions().front(), q);
    ASSERT_EQ(m_model.sortedResultsAdapters().size(), 1u);
    EXPECT_EQ(m_model.sortedResultsAdapters().front()->question(), q);
    ASSERT_EQ(postedNames(), QStringList { QString::fromLatin1(kOnPollingStartedNotification) });
    // The incoming notification carries the question, the model's own does not. Observers have to
    // take it from the model.
    EXPECT_TRUE(m_posted.front().userInfo.isEmpty());
}

TEST_F(PollingSessionModelTest, OnlyItsOwnPollWindowStartsQuestions)
{
    // Another session's poll window (a second model beside this one) starts a question: not ours.
    QObject otherPoll;
    KeloQuestionV5Ptr other = KeloQuestionV5::question();
    other->setIdentifier(VantryID::identifierFromString(kSecondId));
    // Same name and same key as in start(), with only the sender different, so the sender alone
    // must be what keeps it out.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingStartedNotification), &otherPoll,
        { { QString::fromLatin1(kQuestionKey), QVariant::fromValue(other) } });
    EXPECT_TRUE(m_model.sortedQuestions().empty());
    EXPECT_TRUE(m_posted.isEmpty());

    // Shows that the model was still listening and that the foreign start was ignored for its
    // sender.
    start(kQuestionId);
    EXPECT_EQ(m_model.sortedQuestions().size(), 1u);

    // A past session's model has no poll window and takes no start at all.
    TWPollingSessionModel past(
        PastSessionV3::pastSession(), nullptr, KeloCourse::course(), QString(), nullptr);
    // This start reaches the fixture's model, while the past one stays empty because
    // observeQuestionStarts was never called on it.
    start(kSecondId);
    EXPECT_TRUE(past.sortedQuestions().empty());
}

// Covers two separate cases: an update while there are no questions, and an empty list while there
// is one. Neither may post the refresh that an unknown id does cause.
TEST_F(PollingSessionModelTest, EmptyUpdatesOrNoQuestionsPostNothing)
{
    m_model.updateResponseData({ update(kQuestionId, u"a"_s, 1) });
    EXPECT_TRUE(m_posted.isEmpty());
    start(kQuestionId);
    m_posted.clear();
    m_model.updateResponseData({});
    EXPECT_TRUE(m_posted.isEmpty());
}

TEST_F(PollingSessionModelTest, UpdateMatchesIdInAnyCaseAndPostsTheUpdatedQuestionsVotes)
{
    // A second question, so that the votes posted can be told apart from those of whichever
    // question comes first.
    const KeloQuestionV5Ptr other = start(u"11111111-2222-4333-8444-555555555555"_s);
    const KeloQuestionV5Ptr q = start(kQuestionId);
    m_posted.clear();
    m_model.updateResponseData({ update(kQuestionId.toUpper(), u"c"_s, 4) });

    // The votes come before the refresh, and the comparison fixes that order.
    ASSERT_EQ(postedNames(),
        (QStringList { QString::fromLatin1(kUpdateVotesNotification),
            QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification) }));
    const JsonDictPtr votes
        = m_posted.front().userInfo.value(QString::fromLatin1(kVotesKey)).value<JsonDictPtr>();
    ASSERT_TRUE(votes);
    EXPECT_EQ(votes->value(u"c"_s).toInt64(), 4);
    EXPECT_EQ(votes->value(u"a"_s).toInt64(), 0);
    // The question keeps just the one bucket that was pushed, but the votes sent on hold five
    // entries: c with 4 and the other choices filled in with 0.
    EXPECT_EQ(votes->size(), 5);
    EXPECT_EQ(q->questionAnswerBuckets()->size(), 1);
    EXPECT_TRUE(other->questionAnswerBuckets()->isEmpty());
}

// An id that matches no question posts no votes, yet the general refresh is still sent because the
// list was not empty and the model has questions.
TEST_F(PollingSessionModelTest, UnknownQuestionIsSkippedButTheRefreshStillFollows)
{
    const KeloQuestionV5Ptr q = start(kQuestionId);
    m_posted.clear();
    m_model.updateResponseData({ update(u"99999999-2222-4333-8444-555555555555"_s, u"a"_s, 1) });
    EXPECT_EQ(postedNames(),
        QStringList { QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification) });
    EXPECT_TRUE(q->questionAnswerBuckets()->isEmpty());
}

TEST_F(PollingSessionModelTest, TargetUpdateReplacesGradedAnswersWithExactlyItsList)
{
    const KeloQuestionV5Ptr q = start(kQuestionId, kQuestionTypeTarget);
    // Starts with two answers, so that a model that appended would end with three and one that
    // replaces ends with one.
    q->targetData()->setGradedAnswers(
        { TargetGradedAnswerV1::gradedAnswer(), TargetGradedAnswerV1::gradedAnswer() });
    KeloAnswerUpdatePtr u = update(kQuestionId, u"x"_s, 1);
    u->setTargetGradedAnswers(JsonList::create({ JsonDict::create({ { u"answerGraded"_s, true } }) }));
    m_model.updateResponseData({ u });
    ASSERT_EQ(q->targetData()->gradedAnswers().size(), 1u);
    EXPECT_TRUE(q->targetData()->gradedAnswers().front()->answerGraded());

    // An empty list is an instruction to clear, so it must not be treated like an update without
    // graded answers.
    u->setTargetGradedAnswers(JsonList::create());
    m_model.updateResponseData({ u });
    EXPECT_TRUE(q->targetData()->gradedAnswers().empty()) << "an empty list clears them";
}

// A question closes in two ways here: through questionDidStop, or by having an end date. Updates
// for either must be dropped, while the third question, still open, takes its own.
TEST_F(PollingSessionModelTest, LateUpdatesForAStoppedQuestionChangeNothing)
{
    const QString targetId = u"11111111-2222-4333-8444-555555555555"_s;
    const QString openId = u"22222222-2222-4333-8444-555555555555"_s;
    const KeloQuestionV5Ptr stopped = start(kQuestionId);
    const KeloQuestionV5Ptr target = start(targetId, kQuestionTypeTarget);
    const KeloQuestionV5Ptr open = start(openId);
    // Given while the question is open, so the count of 2 is what has to survive the late 5.
    m_model.updateResponseData({ update(kQuestionId, u"a"_s, 2) });
    target->targetData()->setGradedAnswers({ TargetGradedAnswerV1::gradedAnswer() });
    m_model.questionDidStop(stopped);
    target->setEndDate(VantryDate(1000)); // as the history brings it
    m_posted.clear();

    KeloAnswerUpdatePtr lateTarget = update(targetId, u"x"_s, 1);
    // The empty list would clear the graded answer if this update were let through.
    lateTarget->setTargetGradedAnswers(JsonList::create());
    const QList<KeloAnswerUpdatePtr> updates
        = { update(kQuestionId.toUpper(), u"a"_s, 5), lateTarget, update(openId, u"b"_s, 1) };
    // Compares pointers: the filter hands back the original update objects. The stopped question's
    // id is in upper case, so the filter must ignore letter case too.
    EXPECT_EQ(m_model.updatesOfOpenQuestions(updates), QList<KeloAnswerUpdatePtr> { updates.last() });
    m_model.updateResponseData(updates);
    // Read through a new adapter made from the question, so the check covers the stored buckets
    // and not what an older adapter kept.
    EXPECT_EQ(ResponsesAdapter(stopped, nullptr).responses()->value(u"a"_s).toInt64(), 2);
    EXPECT_EQ(target->targetData()->gradedAnswers().size(), 1u) << "the graded result stays";
    EXPECT_EQ(ResponsesAdapter(open, nullptr).responses()->value(u"b"_s).toInt64(), 1);
    EXPECT_EQ(postedNames().count(QString::fromLatin1(kUpdateVotesNotification)), 1)
        << "only the open question's votes go to the poll window";
}

TEST_F(PollingSessionModelTest, JoiningTwiceKeepsOneRowAndItsMarkAndPostsNoSecondCount)
{
    const QString id = u"aaaaaaaa-2222-4333-8444-555555555555"_s;
    m_model.addAttendeeWithFirstName(u"Ana"_s, u"Cruz"_s, id);
    EXPECT_EQ(countPosts(), 1);
    EXPECT_EQ(lastCount(), 1);
    // Sets the mark before the second join, so that its loss would be noticed.
    m_model.didReceiveResponsesFromUsersWithIds({ id });

    const auto again = m_model.addAttendeeWithFirstName(u"Ana"_s, u"Cruz"_s, id);
    EXPECT_EQ(m_model.attendees().size(), 1);
    ASSERT_EQ(m_model.activeAttendees().size(), 1);
    // The second join must return the row already in the active list and not a fresh copy beside
    // it.
    EXPECT_EQ(m_model.activeAttendees().front(), again);
    EXPECT_TRUE(again->isResponded());
    // Still 1, as the number present did not change.
    EXPECT_EQ(countPosts(), 1);
}

// The model keeps two lists: attendees() for the whole session and activeAttendees() for those
// present. Coming back gives an unmarked active entry, while the session's entry keeps its mark,
// so the two are separate objects.
TEST_F(PollingSessionModelTest, LeavingAndRejoiningIsPresentUnmarkedWithoutACountPost)
{
    const QString id = u"aaaaaaaa-2222-4333-8444-555555555555"_s;
    m_model.addAttendeeWithFirstName(u"Ana"_s, QString(), id);
    m_model.didReceiveResponsesFromUsersWithIds({ id });
    // Leaves are given as identifiers, whereas joins and responded marks take strings.
    m_model.removeAttendeeWithUserId({ *VantryID::identifierFromString(id) });
    m_posted.clear();
    const auto back = m_model.addAttendeeWithFirstName(u"Ana"_s, QString(), id);
    EXPECT_FALSE(back->isResponded());
    EXPECT_EQ(countPosts(), 0);
    EXPECT_TRUE(m_model.attendees().front()->isResponded()) << "the session's mark stays";
}

TEST_F(PollingSessionModelTest, TwoLeavesInOneEventPostOneCountOfThoseStillPresent)
{
    const QStringList ids { u"aaaaaaaa-2222-4333-8444-555555555555"_s,
        u"bbbbbbbb-2222-4333-8444-555555555555"_s, u"cccccccc-2222-4333-8444-555555555555"_s };
    for (const QString &id : ids)
        m_model.addAttendeeWithFirstName(u"S"_s, QString(), id);
    m_posted.clear();
    // Removes the first and the third of three, leaving one present. A post for each leave would
    // give two counts, the first of them 2.
    const AttendeeList removed = m_model.removeAttendeeWithUserId(
        { *VantryID::identifierFromString(ids[0]), *VantryID::identifierFromString(ids[2]) });
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(countPosts(), 1);
    EXPECT_EQ(lastCount(), 1);
    // Leaving does not shorten the session's list.
    EXPECT_EQ(m_model.attendees().size(), 3);

    m_posted.clear();
    // Removing someone who is not there returns an empty list and posts nothing, so observers are
    // not told of a change that did not happen.
    EXPECT_TRUE(m_model.removeAttendeeWithUserId({ VantryID::randomVantryID() }).isEmpty());
    EXPECT_TRUE(m_posted.isEmpty());
}

TEST_F(PollingSessionModelTest, RespondedMarksCompareLowerCasedIdsAndStayForTheSession)
{
    const QString id = u"aaaaaaaa-2222-4333-8444-555555555555"_s;
    m_model.addAttendeeWithFirstName(u"Ana"_s, QString(), id);
    m_model.addAttendeeWithFirstName(u"Ben"_s, QString(), u"bbbbbbbb-2222-4333-8444-555555555555"_s);
    m_posted.clear();
    // The id joined in lower case and is marked in upper case, so the comparison must not depend
    // on letter case.
    m_model.didReceiveResponsesFromUsersWithIds({ id.toUpper() });
    EXPECT_TRUE(m_model.attendees().at(0)->isResponded());
    EXPECT_FALSE(m_model.attendees().at(1)->isResponded());

    m_model.didReceiveResponsesFromUsersWithIds({});
    EXPECT_TRUE(m_model.attendees().at(0)->isResponded()) << "never cleared";
    // One for each of the two calls, the one with the empty list included.
    EXPECT_EQ(
        postedNames().count(QString::fromLatin1(kPollingSessionAttendeesResponsesDidUpdateNotification)), 2)
        << "posted also when nothing changed";
}

// Goes through the life of a cached picture: first decoding, reuse, replacement, removal and
// damage. Adapters notice a change in the cache at a full refresh or at a push for their question,
// not at the moment the file changes.
TEST_F(PollingSessionPicturesTest, EachPictureIsDecodedOnceAndAChangedOrRemovedOneIsSeen)
{
    const KeloQuestionV5Ptr first = start(kQuestionId);
    const KeloQuestionV5Ptr second = start(kSecondId);
    KeloCache::saveImageToCache(filled(Qt::red), *first->identifier());
    KeloCache::saveImageToCache(filled(Qt::blue), *second->identifier());
    // The adapters were made when the questions started, before any picture was saved, so they
    // have to be refreshed once.
    m_model.updateResultsAdapters();
    EXPECT_TRUE(shows(adapter(0)->image(), Qt::red));
    EXPECT_TRUE(shows(adapter(0)->thumbnailImage(), Qt::red));
    // The 400 by 250 picture is scaled to a width of 500, a factor of 1.25. The height becomes
    // 312.5, rounded to 313.
    EXPECT_EQ(adapter(0)->thumbnailImage().size(), QSize(500, 313));
    EXPECT_TRUE(shows(adapter(1)->image(), Qt::blue));

    // Refreshes and pushes take the pictures already decoded.
    const qint64 image = adapter(0)->image().cacheKey();
    const qint64 thumbnail = adapter(0)->thumbnailImage().cacheKey();
    m_model.updateResultsAdapters();
    m_model.updateResponseData({ update(kQuestionId, u"a"_s, 1) });
    // QImage copies that share their data have the same cache key, while decoding again would give
    // a new one. An equal key therefore proves the picture was reused.
    EXPECT_EQ(adapter(0)->image().cacheKey(), image);
    EXPECT_EQ(adapter(0)->thumbnailImage().cacheKey(), thumbnail);

    // A picture saved again, at the same size, is seen at the question's next push.
    KeloCache::saveImageToCache(filled(Qt::green), *first->identifier());
    // The size is unchanged, so the model cannot go by the dimensions to find that the picture is
    // a new one.
    m_model.updateResponseData({ update(kQuestionId, u"a"_s, 2) });
    EXPECT_TRUE(shows(adapter(0)->image(), Qt::green));
    EXPECT_TRUE(shows(adapter(0)->thumbnailImage(), Qt::green));

    // A removed picture, and one overwritten with what does not decode, leave no pictures.
    ASSERT_TRUE(QFile::remove(KeloCache::imagePathForQuestionId(*second->identifier())));
    // The file stays in place but holds no image, which differs from the removed one: it is found
    // and then fails to decode.
    QFile broken(KeloCache::imagePathForQuestionId(*first->identifier()));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    m_model.updateResultsAdapters();
    for (std::size_t i : { 0, 1 }) {
        // The old pictures were already decoded, so keeping them would be the easy mistake. Image
        // and thumbnail must both go.
        EXPECT_TRUE(adapter(i)->image().isNull()) << i;
        EXPECT_TRUE(adapter(i)->thumbnailImage().isNull()) << i;
    }
}

// A push replaces the adapters of the questions it names and leaves the others as they are. The
// result must look the same as rebuilding the whole list, which the second half checks by doing
// both.
TEST_F(PollingSessionPicturesTest, APushRemakesOnlyItsQuestionsAdaptersAndEndsAsAFullRebuild)
{
    const QStringList ids { kQuestionId, kSecondId, u"22222222-2222-4333-8444-555555555555"_s,
        u"33333333-2222-4333-8444-555555555555"_s, u"44444444-2222-4333-8444-555555555555"_s };
    // Runs parallel to ids: the question at index 3 is the target question, for instance.
    const uint16_t types[] = { kQuestionTypeMulti, kQuestionTypeShort, kQuestionTypeMulti,
        kQuestionTypeTarget, kQuestionTypeNumer };
    QList<KeloQuestionV5Ptr> questions;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        questions.append(start(ids[i], types[i]));
        // Saves pictures for indexes 0, 2 and 4, so the comparison covers questions with and
        // without one.
        if (i % 2 == 0)
            KeloCache::saveImageToCache(filled(Qt::red), *questions.back()->identifier());
    }
    // A correct answer makes the first question count as graded, which the last line of the test
    // relies on.
    questions[0]->setCorrectAnswerData(JsonList::create({ u"a"_s }));
    m_model.updateResultsAdapters();

    // A copy of the list of pointers. It keeps the old adapters alive, so a new one cannot be
    // given the same address and pass for unchanged.
    const ResultsAdapterList before = m_model.sortedResultsAdapters();
    m_posted.clear();
    m_model.updateResponseData({ update(ids[2].toUpper(), u"b"_s, 4) });
    const ResultsAdapterList after = m_model.sortedResultsAdapters();
    ASSERT_EQ(after.size(), before.size());
    // The two sides agree when the pointer is unchanged for indexes 0, 1, 3 and 4 and changed for
    // index 2.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i] == before[i], i != 2) << i;
    EXPECT_EQ(after[2]->question(), questions[2]);
    // The votes first, then the refresh, whose user info names the updated questions so that
    // observers can limit their work to them.
    ASSERT_EQ(m_posted.size(), 2);
    EXPECT_EQ(m_posted.back()
                  .userInfo.value(QString::fromLatin1(kUpdatedQuestionsKey))
                  .value<QList<KeloQuestionV5Ptr>>(),
        QList<KeloQuestionV5Ptr> { questions[2] });

    // Pushes of several questions at once, one twice, one unknown, one of a target question.
    KeloAnswerUpdatePtr target = update(ids[3], u"x"_s, 1);
    target->setTargetGradedAnswers(JsonList::create({ JsonDict::create({ { u"answerGraded"_s, true } }) }));
    // Index 4 comes twice and the last id matches no question. Neither may upset the other
    // adapters or leave them out of step with the list.
    m_model.updateResponseData({ update(ids[4], u"7"_s, 2), update(ids[0], u"c"_s, 1),
        update(ids[4], u"8"_s, 3), update(u"99999999-2222-4333-8444-555555555555"_s, u"a"_s, 1) });
    m_model.updateResponseData({ target, update(ids[1], u"yes"_s, 5) });
    // The questions are listed in the order they were pushed, 3 and then 1, not in the order of
    // the session.
    EXPECT_EQ(m_posted.back()
                  .userInfo.value(QString::fromLatin1(kUpdatedQuestionsKey))
                  .value<QList<KeloQuestionV5Ptr>>(),
        (QList<KeloQuestionV5Ptr> { questions[3], questions[1] }));

    // Reduces an adapter to what can be compared between two objects. The cache keys stand for the
    // pictures, and a null image gives key 0, so questions without one compare equal.
    const auto shown = [](const ResultsAdapterPtr &a) {
        return QStringList { a->questionNumberString(), a->questionTypeString(),
            a->isGraded() ? u"graded"_s : u"not graded"_s, QString::number(a->image().cacheKey()),
            QString::number(a->thumbnailImage().cacheKey()) };
    };
    // Taken before the full rebuild, which makes the adapters it is compared with.
    const ResultsAdapterList pushed = m_model.sortedResultsAdapters();
    m_model.updateResultsAdapters();
    const ResultsAdapterList rebuilt = m_model.sortedResultsAdapters();
    // Guards the indexing of both lists in the loop below.
    ASSERT_EQ(pushed.size(), rebuilt.size());
    for (std::size_t i = 0; i < pushed.size(); ++i) {
        EXPECT_EQ(pushed[i]->question(), rebuilt[i]->question()) << i;
        EXPECT_EQ(shown(pushed[i]), shown(rebuilt[i])) << i;
    }
    // Two empty pictures or two ungraded questions would also compare equal, so these lines make
    // sure the comparison had something to compare.
    EXPECT_FALSE(pushed[0]->image().isNull());
    EXPECT_TRUE(pushed[0]->isGraded());
}
