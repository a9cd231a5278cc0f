// The line a window shows while a change made in it waits for the service, against the fake service: a reply
// held by a frozen service, a change sent again after each dropped connection, an answer that comes in time;
// and which window says it.
#include "CredentialedApi.h"
#include "FakeService.h"

#include "service/RestChangesInFlight.h"
#include "widgets/TWSendingNotice.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kUser = u"3B7E1C2D-9A4F-4E8B-B1C6-0D2E3F4A5B6C"_s;
const QString kCourse = u"6A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"_s;
const QString kBlockPath = u"/vantry/v1/course/participant/block/"_s + kCourse;
const QString kDeletePath = u"/vantry/v1/account/course/delete/"_s + kCourse;

// Bounds a wait on a loaded machine; every wait ends as soon as its condition holds.
constexpr auto kPatience = 30s;

class SendingNotice : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_api = credentialedApi(service(), kUser, QDir(m_dir.path()));
        service().script(u"POST"_s, kBlockPath, FakeReply::json(200, R"({"userList":[]})"));
        service().script(u"DELETE"_s, kDeletePath, FakeReply::json(200, "{}"));
        for (QWidget *window : { &m_made, &m_other }) {
            window->resize(420, 300);
            window->show();
        }
    }

    void TearDown() override
    {
        // Nothing of a test is left going into the next one.
        EXPECT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }, kPatience));
        FakeServiceTest::TearDown();
    }

    static void activate(QWidget *window)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void block()
    {
        m_api->blockStudentsWithStudentIds(JsonList::create({ u"s1"_s }), kCourse,
            [this](const KeloCourseBlockingStudentsResponseV1Ptr &, const VantryError &error) {
                m_blocked = true;
                m_blockError = error;
                // What the window says as it hears the answer (an alert it opens would show beside it).
                m_lineAtAnswer = TWSendingNotice::textIn(&m_made) + TWSendingNotice::textIn(&m_other);
            });
    }

    // Written out, not made from the program's constant: what the instructor reads, its ellipsis one
    // character.
    static QString line(const QString &what)
    {
        return u"Still sending to the service: "_s + what + u'\u2026';
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FacilitatorCredentialedRestApi> m_api;
    QWidget m_made;
    QWidget m_other;
    // Owns the watch; gone before the windows.
    QObject m_owner;
    bool m_blocked = false;
    VantryError m_blockError;
    QString m_lineAtAnswer;
};

} // namespace

TEST_F(SendingNotice, HeldRepliesAreToldInTheirWindowUntilAnswered)
{
    TWSendingNotice::install(&m_owner);
    activate(&m_made);
    service().freeze();
    block();
    bool deleted = false;
    m_api->deleteCourseWithCourseID(
        kCourse, [&](const RestResult &, const VantryError &) { deleted = true; });

    ASSERT_TRUE(waitUntil(
        [&] { return TWSendingNotice::textIn(&m_made) == line(u"block students, delete course"_s); },
        kPatience))
        << TWSendingNotice::textIn(&m_made).toStdString();
    EXPECT_EQ(TWSendingNotice::textIn(&m_other), QString());

    service().thaw();
    ASSERT_TRUE(waitUntil([&] { return m_blocked && deleted; }, kPatience));
    EXPECT_FALSE(m_blockError);
    EXPECT_EQ(TWSendingNotice::textIn(&m_made), QString());
    EXPECT_TRUE(RestChangesInFlight::changes().isEmpty());
}

TEST_F(SendingNotice, AChangeSentAgainAfterDroppedConnectionsIsToldUntilAnswered)
{
    TWSendingNotice::install(&m_owner);
    activate(&m_made);
    // Every send dropped, sent again a second later, until the service answers.
    service().script(u"POST"_s, kBlockPath, FakeReply::dropped());
    block();
    ASSERT_TRUE(waitUntil(
        [&] {
            return service().requests(u"POST"_s, kBlockPath).size() >= 2
                && TWSendingNotice::textIn(&m_made) == line(u"block students"_s);
        },
        kPatience));
    EXPECT_FALSE(m_blocked);

    service().script(u"POST"_s, kBlockPath, FakeReply::json(200, R"({"userList":[]})"));
    ASSERT_TRUE(waitUntil([&] { return m_blocked; }, kPatience));
    EXPECT_FALSE(m_blockError);
    EXPECT_EQ(m_lineAtAnswer, QString());
}

TEST_F(SendingNotice, AnAnswerWithinTheMomentShowsNothing)
{
    TWSendingNotice::install(&m_owner, 1h);
    activate(&m_made);
    service().freeze();
    block();
    // The change is out and the event loop has run: still within its moment.
    ASSERT_TRUE(waitUntil([&] { return service().requests(u"POST"_s, kBlockPath).size() == 1; }, kPatience));
    EXPECT_EQ(TWSendingNotice::textIn(&m_made), QString());
    service().thaw();
    ASSERT_TRUE(waitUntil([&] { return m_blocked; }, kPatience));
    EXPECT_EQ(TWSendingNotice::textIn(&m_made), QString());
}

TEST_F(SendingNotice, TheLineStaysWithTheWindowUnderAnAnsweredAlertAndFollowsTheInstructorWhenItCloses)
{
    TWSendingNotice::install(&m_owner);
    activate(&m_made);
    // The instructor confirmed in an alert over the window: the alert is gone as the change starts.
    QDialog alert;
    alert.show();
    activate(&alert);
    alert.hide();
    // As under X11, where the window system hands the keys back a while later, the answered alert is still
    // the active window as the change starts.
    QApplication::setActiveWindow(&alert);
    ASSERT_EQ(QApplication::activeWindow(), &alert);
    service().freeze();
    block();
    // The instructor goes on in another window meanwhile.
    activate(&m_other);
    ASSERT_TRUE(
        waitUntil([&] { return TWSendingNotice::textIn(&m_made) == line(u"block students"_s); }, kPatience));
    EXPECT_EQ(TWSendingNotice::textIn(&m_other), QString());

    m_made.hide();
    ASSERT_TRUE(
        waitUntil([&] { return TWSendingNotice::textIn(&m_other) == line(u"block students"_s); }, kPatience));

    service().thaw();
    ASSERT_TRUE(waitUntil([&] { return m_blocked; }, kPatience));
    EXPECT_EQ(m_lineAtAnswer, QString());
}

TEST_F(SendingNotice, ACreateIsToldWhileTheStateBeforeItIsReadAndItsLineStaysAsItGoes)
{
    TWSendingNotice::install(&m_owner);
    activate(&m_made);
    const QString history = u"/vantry/v3/course/session/history"_s;
    const QString create = u"/vantry/v1/session/quiz/create"_s;
    // The read before the create goes unanswered, read again a second later each time.
    service().script(u"GET"_s, history, FakeReply::dropped());
    service().script(u"PUT"_s, create, FakeReply::json(200, R"({"id":"x"})").after(3s));
    auto quiz = KeloQuizV1::quiz();
    quiz->setName(u"Quiz 1"_s);
    quiz->setCourseId(VantryID::identifierFromString(kCourse));
    bool created = false;
    m_api->createQuizzingSessionWithQuiz(
        quiz, [&](const KeloCreateQuizzingSessionResponseV1Ptr &, const VantryError &) { created = true; });
    ASSERT_TRUE(waitUntil(
        [&] {
            return service().requests(u"GET"_s, history).size() >= 2
                && TWSendingNotice::textIn(&m_made) == line(u"create quiz"_s);
        },
        kPatience));
    EXPECT_TRUE(service().requests(u"PUT"_s, create).isEmpty());

    // Read at last: the create goes, and its window goes on saying so without a gap.
    service().script(u"GET"_s, history, FakeReply::json(200, R"({"sessions":[]})"));
    ASSERT_TRUE(waitUntil([&] { return !service().requests(u"PUT"_s, create).isEmpty(); }, kPatience));
    EXPECT_EQ(TWSendingNotice::textIn(&m_made), line(u"create quiz"_s));
    ASSERT_TRUE(waitUntil([&] { return created; }, kPatience));
    EXPECT_EQ(TWSendingNotice::textIn(&m_made), QString());
}

// A change of the same name made in another window while the first is still out is the instructor's own
// there: each window says its own, and the second's line comes after its moment like any other.
TEST_F(SendingNotice, AChangeOfTheSameNameMadeInAnotherWindowIsToldThere)
{
    TWSendingNotice::install(&m_owner);
    activate(&m_made);
    service().freeze();
    int answered = 0;
    const auto blockOne = [&] {
        m_api->blockStudentsWithStudentIds(JsonList::create({ u"s1"_s }), kCourse,
            [&](const KeloCourseBlockingStudentsResponseV1Ptr &, const VantryError &) { ++answered; });
    };
    blockOne();
    ASSERT_TRUE(
        waitUntil([&] { return TWSendingNotice::textIn(&m_made) == line(u"block students"_s); }, kPatience));

    activate(&m_other);
    blockOne();
    ASSERT_TRUE(
        waitUntil([&] { return TWSendingNotice::textIn(&m_other) == line(u"block students"_s); }, kPatience))
        << "the second change's line went to the first's window";
    EXPECT_EQ(TWSendingNotice::textIn(&m_made), line(u"block students"_s));

    service().thaw();
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }, kPatience));
    EXPECT_EQ(TWSendingNotice::textIn(&m_made) + TWSendingNotice::textIn(&m_other), QString());
}
