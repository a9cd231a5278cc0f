// The roster panel while a block is on its way to the fake service: not greyed, "Still sending" beside its
// button, and an unblock of the same student made meanwhile taken, the last click winning on the service.
#include "RosterFixtures.h"
#include "SignedInResolver.h"
#include "TelemetryTestSupport.h"

#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWCourseRosterViewController.h"
#include "courses/roster/TWCourseRosterViewModel.h"

#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kCourse = u"7C1D2E3F-0A1B-4C2D-8E3F-405162738495"_s;

class RosterTakeover : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_cache.isValid());
        ASSERT_TRUE(m_signedIn.signIn(service(), kUser, VantryID::randomVantryID().description()));
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        TWFennic::endSession();
        FakeServiceTest::TearDown();
    }

    static QString path(const char *action)
    {
        return u"/vantry/v1/course/participant/%1/%2"_s.arg(QLatin1String(action), kCourse);
    }

    // The panel's model shows the roster sorted by name, reachable, and counts its reloads.
    void showRoster(TWCourseRosterViewModel *model, const KeloRosterPtr &roster)
    {
        model->setNetworkReachableCheck([] { return true; });
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), model,
            [this](const Notification &) { ++m_reloads; });
        model->setupActiveAndRemovedStudentsWithRoster(roster, kCourse);
        model->sort(TWCourseRosterViewModel::NameColumn, Qt::AscendingOrder);
    }

    // The last names of the rows, sorted (the view sorts each tab), joined by spaces.
    static QString names(const QList<TWCourseRosterTableAdapterPtr> &rows)
    {
        QStringList names;
        for (const TWCourseRosterTableAdapterPtr &row : rows)
            names.append(row->lastName);
        names.sort();
        return names.join(u' ');
    }

    QTemporaryDir m_cache;
    SignedInResolver m_signedIn;
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    QObject m_listener;
    int m_reloads = 0;
};

} // namespace

TEST_F(RosterTakeover, AnUnblockMadeWhileTheBlockIsOutIsTakenAndTheLastClickWins)
{
    // Clark blocked, then unblocked from the Removed tab before the service answered the block: the panel
    // stays usable and says it is still sending, the service gets the block then the unblock, and the roster
    // is asked for once, when both are answered. A refusal of the newer, which answers both, is told once and
    // the roster read back: the block it took over may have been carried out.
    struct Case {
        int status;
        int alerts;
    };
    for (const Case &c : { Case { 200, 0 }, Case { 500, 1 } }) {
        SCOPED_TRACE(c.status);
        service().clearRequests();
        m_reloads = 0;
        m_alerts = ScriptedAlertPresenter();
        TWCourseRosterViewController panel(m_signedIn.resolver());
        TWCourseRosterViewModel *model = panel.model();
        showRoster(
            model, rosterOf({ rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(1, u"A"_s, u"Adams"_s) }));
        service().script(u"POST"_s, path("block"), FakeReply::json(200, R"({"userList":[]})"));
        service().script(u"POST"_s, path("unblock"), FakeReply::json(c.status, R"({"userList":[]})"));

        model->setupAdapterCheckboxStateWithState(1, 1); // Clark
        panel.activateRemoveButtonWidget()->click();
        EXPECT_TRUE(panel.blockingOverlay()->isHidden()) << "the roster is not greyed while the block is out";
        EXPECT_FALSE(panel.stillSendingLabel()->isHidden());
        EXPECT_EQ(names(model->removedStudents()), u"Clark"_s);
        model->setIsActiveStudentsTabSelected(false);
        model->setIsRemovedStudentsTabSelected(true);
        model->setupAdapterCheckboxStateWithState(1, 0);
        ASSERT_TRUE(panel.activateRemoveButtonWidget()->isEnabled());
        panel.activateRemoveButtonWidget()->click();
        EXPECT_EQ(names(model->activeStudents()), u"Adams Clark"_s) << "the last click shows";
        EXPECT_TRUE(model->removedStudents().isEmpty());

        ASSERT_TRUE(waitUntil([&] { return !model->isStillSending() && RestChangesInFlight::count() == 0; }));
        EXPECT_TRUE(panel.stillSendingLabel()->isHidden());
        QStringList sent;
        for (const RecordedRequest &request : service().requests())
            if (request.method == u"POST"_s)
                sent.append(request.path);
        EXPECT_EQ(sent, (QStringList { path("block"), path("unblock") }));
        EXPECT_EQ(m_reloads, 1);
        EXPECT_EQ(m_alerts.alerts().size(), c.alerts);
        NotificationCenter::defaultCenter().removeObserver(
            &m_listener, QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), model);
    }
}

TEST_F(RosterTakeover, StudentsOfEveryRefusedChangeGoBackCheckedEvenWhenTheRosterCannotBeReadAgain)
{
    // Clark blocked, then Adams blocked while Clark's block is out; the service refuses both. Each goes back
    // to the Active tab, checked to try again, the roster is asked for once and the refusal told once. When
    // that read succeeds it shows the service's roster; when it fails (offline) the roster stays as put back.
    for (const bool readBackWorks : { true, false }) {
        SCOPED_TRACE(readBackWorks);
        service().clearRequests();
        m_reloads = 0;
        m_alerts = ScriptedAlertPresenter();
        TWCourseRosterViewController panel(m_signedIn.resolver());
        TWCourseRosterViewModel *model = panel.model();
        model->setNetworkReachableCheck([] { return true; });
        const auto roster = [] {
            return rosterOf({ rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(1, u"A"_s, u"Adams"_s),
                rosterStudent(2, u"B"_s, u"Baker"_s) });
        };
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), model,
            [&](const Notification &) {
                ++m_reloads;
                if (readBackWorks)
                    model->setupActiveAndRemovedStudentsWithRoster(roster(), kCourse);
            });
        model->setupActiveAndRemovedStudentsWithRoster(roster(), kCourse);
        model->sort(TWCourseRosterViewModel::NameColumn, Qt::AscendingOrder);
        service().script(u"POST"_s, path("block"), FakeReply::json(500, R"({"error":"refused"})"));

        model->setupAdapterCheckboxStateWithState(1, 2); // Clark
        panel.activateRemoveButtonWidget()->click();
        EXPECT_EQ(names(model->removedStudents()), u"Clark"_s);
        model->setupAdapterCheckboxStateWithState(1, 0); // Adams
        panel.activateRemoveButtonWidget()->click();
        EXPECT_EQ(names(model->removedStudents()), u"Adams Clark"_s);

        ASSERT_TRUE(waitUntil([&] { return !model->isStillSending() && RestChangesInFlight::count() == 0; }));
        EXPECT_EQ(names(model->activeStudents()), u"Adams Baker Clark"_s);
        EXPECT_TRUE(model->removedStudents().isEmpty());
        if (!readBackWorks) {
            QStringList checked;
            for (const TWCourseRosterTableAdapterPtr &row : model->activeStudents())
                if (row->checkboxState == 1)
                    checked.append(row->lastName);
            checked.sort();
            EXPECT_EQ(checked.join(u' '), u"Adams Clark"_s)
                << "the refused students are checked to try again";
        }
        EXPECT_EQ(m_reloads, 1);
        EXPECT_EQ(m_alerts.alerts().size(), 1);
        NotificationCenter::defaultCenter().removeObserver(
            &m_listener, QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), model);
    }
}

TEST_F(RosterTakeover, ALoneChangeWhoseOutcomeIsUnknownIsReadBackNotPutBack)
{
    // Clark blocked; a gateway answers 504 to every try, until the block is let go as unknown. It may have
    // been carried out: Clark is not put back as if refused, the roster is read back, and the failure told
    // once.
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    const auto restorePause = qScopeGuard([] { OutcomeRules::setPause({}); });
    TWCourseRosterViewController panel(m_signedIn.resolver());
    TWCourseRosterViewModel *model = panel.model();
    showRoster(
        model, rosterOf({ rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(1, u"A"_s, u"Adams"_s) }));
    service().script(u"POST"_s, path("block"), FakeReply::json(504, R"({"error":"Gateway Time-out"})"));

    model->setupAdapterCheckboxStateWithState(1, 1); // Clark
    panel.activateRemoveButtonWidget()->click();
    ASSERT_TRUE(waitUntil([&] { return !model->isStillSending() && RestChangesInFlight::count() == 0; }));
    EXPECT_EQ(service().requests(u"POST"_s, path("block")).size(), OutcomeRules::kChangeTries);
    EXPECT_EQ(m_reloads, 1) << "the roster was not read back";
    EXPECT_EQ(names(model->removedStudents()), u"Clark"_s) << "put back as if the service had refused it";
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText, QString::fromLatin1(kRosterChangeNotConfirmedMessage))
        << "a change that may have been carried out told as failed";
    NotificationCenter::defaultCenter().removeObserver(
        &m_listener, QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), model);
}

TEST_F(RosterTakeover, AStudentALaterChangeSettledIsNotPutBackForAnOlderRefusal)
{
    // Clark and Adams blocked (refused), then Clark unblocked (done), then Clark blocked again (done), all
    // three out together. Adams goes back to the Active tab, checked; Clark stays removed, as the last change
    // that went through left him. The roster is read back once, the refusal told once.
    TWCourseRosterViewController panel(m_signedIn.resolver());
    TWCourseRosterViewModel *model = panel.model();
    showRoster(model,
        rosterOf({ rosterStudent(3, u"C"_s, u"Clark"_s), rosterStudent(1, u"A"_s, u"Adams"_s),
            rosterStudent(2, u"B"_s, u"Baker"_s) }));
    service().script(u"POST"_s, path("block"),
        QList<FakeReply> {
            FakeReply::json(500, R"({"error":"refused"})"), FakeReply::json(200, R"({"userList":[]})") });
    service().script(u"POST"_s, path("unblock"), FakeReply::json(200, R"({"userList":[]})"));
    const auto check = [&](const QString &lastName) {
        const QList<TWCourseRosterTableAdapterPtr> &rows = model->participants();
        for (int row = 0; row < rows.size(); ++row)
            if (rows.at(row)->lastName == lastName)
                model->setupAdapterCheckboxStateWithState(1, row);
    };

    check(u"Clark"_s);
    check(u"Adams"_s);
    panel.activateRemoveButtonWidget()->click();
    model->setIsActiveStudentsTabSelected(false);
    model->setIsRemovedStudentsTabSelected(true);
    check(u"Clark"_s);
    panel.activateRemoveButtonWidget()->click();
    model->setIsRemovedStudentsTabSelected(false);
    model->setIsActiveStudentsTabSelected(true);
    check(u"Clark"_s);
    panel.activateRemoveButtonWidget()->click();
    EXPECT_EQ(names(model->removedStudents()), u"Adams Clark"_s);

    ASSERT_TRUE(waitUntil([&] { return !model->isStillSending() && RestChangesInFlight::count() == 0; }));
    QStringList sent;
    for (const RecordedRequest &request : service().requests())
        if (request.method == u"POST"_s)
            sent.append(request.path);
    // The second block took the unblock over before it went: it writes all the unblock wrote.
    EXPECT_EQ(sent, (QStringList { path("block"), path("block") }));
    EXPECT_EQ(names(model->removedStudents()), u"Clark"_s);
    EXPECT_EQ(names(model->activeStudents()), u"Adams Baker"_s);
    for (const TWCourseRosterTableAdapterPtr &row : model->activeStudents())
        EXPECT_EQ(row->checkboxState, row->lastName == u"Adams"_s ? 1 : 0) << row->lastName.toStdString();
    EXPECT_EQ(m_reloads, 1);
    EXPECT_EQ(m_alerts.alerts().size(), 1);
    NotificationCenter::defaultCenter().removeObserver(
        &m_listener, QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), model);
}
