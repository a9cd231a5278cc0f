// Blocking and unblocking the checked students against the fake service: the request sent, the students moved
// at once while the roster stays usable (a roster read meanwhile shows them so too), the reload asked for
// once everything is answered, and after a refusal the alert that fits, a telemetry event and the checks
// kept.
#include "RosterFixtures.h"
#include "SignedInResolver.h"
#include "TelemetryTestSupport.h"

#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWCourseRosterViewModel.h"

#include "core/VantryJSON.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
// Part of each request path, and also the text looked for in the telemetry log at the end.
const QString kCourse = u"7C1D2E3F-0A1B-4C2D-8E3F-405162738495"_s;

class RosterBlocking : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base class goes first because signing in needs its service.
        FakeServiceTest::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, but TearDown still runs, so
        // TearDown has to cope with a model that was never made.
        ASSERT_TRUE(m_cache.isValid());
        ASSERT_TRUE(m_signedIn.signIn(service(), kUser, VantryID::randomVantryID().description()));
        m_model = std::make_unique<TWCourseRosterViewModel>(m_signedIn.resolver());
        // The check reads m_reachable at the time of the call, so a test can go offline later by
        // changing the field.
        m_model->setNetworkReachableCheck([this] { return m_reachable; });
        // The model asks for a fresh roster by posting this notification. The listener only counts
        // the requests, so the rows on show stay as the model left them unless a test loads a
        // roster itself.
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), m_model.get(),
            [this](const Notification &) { ++m_reloads; });
        // Roster order: Clark, Adams, Baker; blocked: Dunn.
        m_model->setupActiveAndRemovedStudentsWithRoster(
            rosterOf({ rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(1, u"A"_s, u"Adams"_s),
                rosterStudent(2, u"B"_s, u"Baker"_s), rosterStudent(4, u"D"_s, u"Dunn"_s, {}, true) }),
            kCourse);
        // On show the active rows are now Adams 0, Baker 1, Clark 2. The row numbers in the tests
        // follow this order, not the roster's.
        m_model->sort(TWCourseRosterViewModel::NameColumn, Qt::AscendingOrder);
    }

    void TearDown() override
    {
        // Undone in reverse: the listener is taken off while the model it is registered for still
        // exists, and the model goes before the base class is torn down.
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        m_model.reset();
        TWFennic::endSession();
        FakeServiceTest::TearDown();
    }

    static QString path(const char *action)
    {
        return u"/vantry/v1/course/participant/%1/%2"_s.arg(QLatin1String(action), kCourse);
    }

    // The last names of the rows, sorted (the view sorts each tab), joined by spaces.
    static QString names(const QList<TWCourseRosterTableAdapterPtr> &rows)
    {
        // Sorting here frees the assertions from the order in which a list holds its rows after
        // students move between tabs.
        QStringList names;
        for (const TWCourseRosterTableAdapterPtr &row : rows)
            names.append(row->lastName);
        names.sort();
        return names.join(u' ');
    }

    QTemporaryDir m_cache;
    SignedInResolver m_signedIn;
    // Set while the fixture is constructed, hence before SetUp makes the model, and it points
    // telemetry at the local machine.
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    // Holds the address of m_alerts, so it must be declared after it and is destroyed before it.
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    std::unique_ptr<TWCourseRosterViewModel> m_model;
    QObject m_listener;
    int m_reloads = 0;
    bool m_reachable = true;
};

} // namespace

TEST_F(RosterBlocking, BlockSendsTheCheckedIdsInDisplayOrderThenAsksForTheRosterAgain)
{
    service().script(u"POST"_s, path("block"), FakeReply::json(200, R"({"userList":[]})"));
    // The arguments are the state and then the display row. Clark is checked before Adams on
    // purpose, so the order of the clicks differs from the order on show.
    m_model->setupAdapterCheckboxStateWithState(1, 2); // Clark
    m_model->setupAdapterCheckboxStateWithState(1, 0); // Adams
    // Set by hand so that the check further down can see a successful block clear it to 0.
    m_model->setCheckboxTableColumnHeaderButtonState(1);
    m_model->blockStudents();
    // Not greyed while the block is out: the students show as blocked at once.
    EXPECT_TRUE(m_model->isBlockingOverlayHidden());
    EXPECT_TRUE(m_model->isStillSending());
    // Read before anything waits for the answer: the move between tabs comes from the click, not
    // from the reply. Dunn was blocked from the start.
    EXPECT_EQ(names(m_model->activeStudents()), u"Baker"_s);
    EXPECT_EQ(names(m_model->removedStudents()), u"Adams Clark Dunn"_s);
    EXPECT_EQ(m_model->activeStudentsTabViewItemTitle(), u"Active Students (1)"_s);
    // The reload request marks the end of the block, so the checks below see the state after the
    // answer.
    ASSERT_TRUE(waitUntil([&] { return m_reloads == 1; }));

    EXPECT_FALSE(m_model->isStillSending());
    EXPECT_TRUE(m_model->isProgressIndicatorHidden());
    EXPECT_EQ(m_model->checkboxTableColumnHeaderButtonState(), 0);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    const QList<RecordedRequest> sent = service().requests(u"POST"_s, path("block"));
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.front().signatureValid());
    // A missing header becomes an empty value here, so it fails the comparison instead of stopping
    // the test.
    EXPECT_EQ(sent.front().header("Content-Type").value_or(QByteArray()), "application/json");
    const JsonListPtr ids
        = VantryJSON::loadFromJSON(sent.front().body).toDictionary()->value(u"ids"_s).toList();
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->size(), 2);
    // Adams (1) comes before Clark (3), which is the order on show; both the clicks and the roster
    // had Clark first.
    EXPECT_EQ(ids->at(0).toString(), rosterId(1));
    EXPECT_EQ(ids->at(1).toString(), rosterId(3));
}

TEST_F(RosterBlocking, ARosterReadWhileABlockIsOutShowsTheStudentsAsAsked)
{
    service().script(u"POST"_s, path("block"), FakeReply::json(200, R"({"userList":[]})"));
    m_model->setupAdapterCheckboxStateWithState(1, 0); // Adams
    m_model->blockStudents();
    // A roster the service sent before it took the block.
    m_model->setupActiveAndRemovedStudentsWithRoster(
        rosterOf({ rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(1, u"A"_s, u"Adams"_s),
            rosterStudent(2, u"B"_s, u"Baker"_s), rosterStudent(4, u"D"_s, u"Dunn"_s, {}, true) }),
        kCourse);
    // The new roster lists Adams as not blocked. The pending block is laid over it, otherwise only
    // Dunn would be here.
    EXPECT_EQ(names(m_model->removedStudents()), u"Adams Dunn"_s);
    ASSERT_TRUE(waitUntil([&] { return m_reloads == 1; }));
}

TEST_F(RosterBlocking, UnblockGoesToItsOwnPath)
{
    service().script(u"POST"_s, path("unblock"), FakeReply::json(200, R"({"userList":[]})"));
    // The two tab flags are separate, so both are set to make the removed tab the one on show.
    m_model->setIsRemovedStudentsTabSelected(true);
    m_model->setIsActiveStudentsTabSelected(false);
    // This form checks all the rows of the tab on show. Here that is Dunn alone, so id 4 is the
    // first id sent.
    m_model->setupAdapterCheckboxStatesWithState(1);
    m_model->unblockStudents();
    ASSERT_TRUE(waitUntil([&] { return m_reloads == 1; }));
    const QList<RecordedRequest> sent = service().requests(u"POST"_s, path("unblock"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(VantryJSON::loadFromJSON(sent.front().body)
                  .toDictionary()
                  ->value(u"ids"_s)
                  .toList()
                  ->at(0)
                  .toString(),
        rosterId(4));
    EXPECT_TRUE(service().requests(u"POST"_s, path("block")).isEmpty());
}

TEST_F(RosterBlocking, RefusalKeepsTheChecksAndSaysWhy)
{
    // The session has to be open before the refusals happen, so that their events land in the log
    // read at the end.
    TWFennic::startSession(u"1.0.0"_s);
    struct Case {
        bool block;
        bool reachable;
        QString message;
    };
    // A refusal while the network is reachable gives a message that names the action, block or
    // unblock. When the network is not reachable the offline message is used instead, although the
    // scripted reply is the same 500.
    for (const Case &c : {
             Case { true, true,
                 u"Failed to block students, please check your network connection and try again."_s },
             Case { false, true,
                 u"Failed to unblock students, please check your network connection and try again."_s },
             Case { false, false, u"The internet connection appears to be offline."_s },
         }) {
        m_reachable = c.reachable;
        // The presenter is emptied in place, so its address stays valid for m_alertsInPlace.
        // Without this the wait below would end at once on the previous case's alert.
        m_alerts = ScriptedAlertPresenter();
        m_model->setIsActiveStudentsTabSelected(c.block);
        m_model->setIsRemovedStudentsTabSelected(!c.block);
        m_model->setupAdapterCheckboxStateWithState(1, 0);
        // Taken before the student leaves the tab, so that the checks below can tell whether the
        // very same row object comes back.
        const TWCourseRosterTableAdapterPtr checked = m_model->participants().at(0);
        m_model->setCheckboxTableColumnHeaderButtonState(1);
        service().script(
            u"POST"_s, path(c.block ? "block" : "unblock"), FakeReply::json(500, R"({"error":"no"})"));
        if (c.block)
            m_model->blockStudents();
        else
            m_model->unblockStudents();
        ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
        EXPECT_EQ(m_alerts.alerts().front().messageText, c.message);
        EXPECT_EQ(m_model->networkRequestCount(), 0);
        // Back in its tab, still checked.
        EXPECT_TRUE(m_model->participants().contains(checked));
        EXPECT_EQ(checked->checkboxState, 1);
        EXPECT_TRUE(m_model->isActivateRemoveButtonEnabled()) << "ready to try again";
        EXPECT_EQ(m_model->checkboxTableColumnHeaderButtonState(), 1);
        // A refusal does not ask for the roster again, and the count stays 0 through all three
        // cases.
        EXPECT_EQ(m_reloads, 0);
    }
    // The file name needs the session's id, so the path is built while the session is open; the
    // file is opened only after the session has ended.
    const QString sessionFile
        = QDir(fennic::session::eventlog_folder()).filePath(TWFennic::sessionID()->toString() + u".json"_s);
    TWFennic::end();
    QFile file(sessionFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    EXPECT_TRUE(log.contains("HTTP Error"));
    // On failure the whole log is printed, to show what was written instead.
    EXPECT_TRUE(log.contains(kCourse.toUtf8())) << log.constData();
}
