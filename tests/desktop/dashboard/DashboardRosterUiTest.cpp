// The dashboard's roster panel, signed in against the fake service: the roster reply of the selected course
// fills it (a late reply for a course no longer selected does not), and a row's conflict icon opens the
// clicker conflict window for that row.
#include "SignedInDashboardFixture.h"

#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWClickerConflictWindowController.h"
#include "courses/roster/TWCourseRosterViewController.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardToolbarViewController.h"

#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tests upper-case the model's course id before comparing it with these, so the letter case
// the model keeps does not matter to them.
const QString kPhysics = u"A1B2C3D4-0000-4000-8000-000000000001"_s;
const QString kChemistry = u"A1B2C3D4-0000-4000-8000-000000000002"_s;
const QString kOwner = u"B0000000-0000-4000-8000-000000000001"_s;
const QString kClaimant = u"B0000000-0000-4000-8000-000000000002"_s;
const QString kRosterPath = u"/vantry/v4/roster/course/"_s;

// Both students hold the same clicker, and both entries carry the same conflict: kOwner owns it
// and kClaimant also claims it. The claimant's entry writes the clicker in lower case while the
// conflict has AB12. The last name of the owner is the one part that varies, so a test can tell
// one reply from another.
QByteArray rosterReply(const QString &lastName)
{
    return uR"({"maxPossiblePoints":2,"rosterEntries":[
        {"id":"%1","firstName":"Ada","lastName":"%3","clickerIds":["AB12"],"blockedUser":0,
         "clickerConflicts":[{"clickerId":"AB12","curOwner":"%1","conflictUsers":["%2"]}]},
        {"id":"%2","firstName":"Bo","lastName":"Baker","clickerIds":["ab12"],"blockedUser":0,
         "clickerConflicts":[{"clickerId":"AB12","curOwner":"%1","conflictUsers":["%2"]}]}]})"_s
        .arg(kOwner, kClaimant, lastName)
        .toUtf8();
}

class DashboardRosterTest : public SignedInDashboardTest {
protected:
    void SetUp() override
    {
        SignedInDashboardTest::SetUp();
        // Scripted before signIn(), so the list is ready when the dashboard asks for it. Physics
        // comes first and Chemistry second, which is why the late-roster test picks Chemistry with
        // row 1.
        service().script(u"GET"_s, kCoursesPath,
            FakeReply::json(200,
                u"{\"courses\":[{\"id\":\"%1\",\"name\":\"Physics\"},{\"id\":\"%2\",\"name\":\"Chemistry\"}]}"_s
                    .arg(kPhysics, kChemistry)
                    .toUtf8()));
        signIn();
        ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));
    }

    TWCourseRosterViewModel *roster() const { return m_controller->rosterViewController()->model(); }

    ScriptedAlertPresenter m_alerts;
    // Declared after m_alerts and so destroyed before it: the scope ends while the presenter it
    // points to still exists.
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
};

// Hidden windows are passed over, so a conflict window that is closed but not yet deleted counts
// as gone. The tests can therefore use a null result as "nothing is open".
TWClickerConflictWindowController *conflictWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<TWClickerConflictWindowController *>(window);
            found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace

TEST_F(DashboardRosterTest, TheRosterFillsThePanelAndAConflictIconOpensItsWindow)
{
    service().script(u"GET"_s, kRosterPath + u"*"_s, FakeReply::json(200, rosterReply(u"Adams"_s)));
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification));
    // The reply comes through the event loop, so the rows have to be waited for; two rows match
    // the two entries of rosterReply().
    ASSERT_TRUE(waitUntil([&] { return roster()->rowCount() == 2; }));
    EXPECT_FALSE(m_controller->rosterView()->isHidden());
    EXPECT_EQ(roster()->courseId().toUpper(), kPhysics);
    // Descending by name: Baker, then Adams.
    ASSERT_EQ(roster()->participants().at(0)->participantId, kClaimant);
    EXPECT_FALSE(roster()->participants().at(0)->isClickerConflictIconHidden);
    ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));

    // Row 0 is Baker, the claimant, yet the window's text must name Ada Adams. That shows the name
    // comes from the conflict's owner and not from the pressed row.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCourseRosterConflictWasPressedNotification),
        m_controller->rosterViewController(), { { QString::fromLatin1(kRowIndexKey), 0 } });
    TWClickerConflictWindowController *window = conflictWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->conflictDescription()->text(),
        u"Only Ada Adams will receive credit for responses using clicker ID #AB12."_s);
    // One owner plus one conflicting user makes two students.
    EXPECT_EQ(window->viewModel()->conflictedStudents().size(), 2);
    EXPECT_TRUE(window->isModal());
    window->okPressed();
    ASSERT_TRUE(waitUntil([] { return conflictWindow() == nullptr; }));

    // Another panel's press, or a row that is not there, opens nothing.
    QObject other;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCourseRosterConflictWasPressedNotification),
        &other, { { QString::fromLatin1(kRowIndexKey), 0 } });
    // The roster has two rows, so index 5 is past the end although the sender is the right one.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCourseRosterConflictWasPressedNotification),
        m_controller->rosterViewController(), { { QString::fromLatin1(kRowIndexKey), 5 } });
    EXPECT_EQ(conflictWindow(), nullptr);
}

TEST_F(DashboardRosterTest, ALateRosterOfAnotherCourseIsNotShown)
{
    // The replies are used in order. The first request, for Physics, is answered after 400 ms, and
    // the second, for Chemistry, at once, so the older answer arrives last.
    service().script(u"GET"_s, kRosterPath + u"*"_s,
        { FakeReply::json(200, rosterReply(u"Physicist"_s)).after(std::chrono::milliseconds(400)),
            FakeReply::json(200, R"({"maxPossiblePoints":0,"rosterEntries":[]})") });
    QSignalSpy loaded(m_controller.get(), &TWDashboardWindowController::rosterLoaded);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification));
    m_controller->courseListController()->updateAfterTableRowSelected(1);
    // Waiting for two signals makes sure the late Physics reply has been handled before the model
    // is checked; the signal comes for a roster that is not shown too.
    ASSERT_TRUE(waitUntil([&] { return loaded.size() == 2; }));
    EXPECT_EQ(roster()->courseId().toUpper(), kChemistry);
    EXPECT_EQ(roster()->rowCount(), 0) << "Physics' roster came last but is not Chemistry's";
}
