// What the dashboard does for its course strip, signed in against the fake service on loopback: the roster
// loads for the selected course (its button, a new selection, Refresh).
#include "SignedInDashboardFixture.h"

#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardToolbarViewController.h"

#include "alerts/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPhysics = u"A1B2C3D4-0000-4000-8000-000000000001"_s;
const QString kChemistry = u"A1B2C3D4-0000-4000-8000-000000000002"_s;
const QString kRosterPath = u"/vantry/v4/roster/course/"_s;

void post(const char *name, QObject *sender = nullptr)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), sender);
}

class DashboardStripTest : public SignedInDashboardTest {
protected:
    void SetUp() override
    {
        SignedInDashboardTest::SetUp();
        service().script(u"GET"_s, kCoursesPath,
            FakeReply::json(200,
                u"{\"courses\":[{\"id\":\"%1\",\"name\":\"Physics\"},{\"id\":\"%2\",\"name\":\"Chemistry\"}]}"_s
                    .arg(kPhysics, kChemistry)
                    .toUtf8()));
        signIn();
        ASSERT_EQ(m_delegate.m_calls, QStringList { u"completed"_s });
        ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));
    }

    TWDashboardModel *model() const { return m_controller->model(); }
    // The course ids of the roster requests, in arrival order.
    QStringList rosterRequests()
    {
        QStringList ids;
        for (const RecordedRequest &request : service().requests())
            if (request.method == u"GET"_s && request.path.startsWith(kRosterPath))
                ids.append(request.path.mid(kRosterPath.size()).toUpper());
        return ids;
    }

    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
};

TEST_F(DashboardStripTest, TheRosterLoadsForTheSelectedCourseOnItsButtonANewSelectionAndRefresh)
{
    service().script(u"GET"_s, kRosterPath + u"*"_s,
        { FakeReply::json(200, R"({"maxPossiblePoints":4,"rosterEntries":[]})"),
            FakeReply::json(500, R"({"error":{"desc":"no"}})"),
            FakeReply::json(200, R"({"maxPossiblePoints":6,"rosterEntries":[]})") });
    QSignalSpy loaded(m_controller.get(), &TWDashboardWindowController::rosterLoaded);
    ASSERT_EQ(model()->selectedCourseIndex(), 0);

    post(kCourseToolbarRosterButtonPressedNotification);
    EXPECT_EQ(model()->selectedViewMode(), ROSTER_VIEW_MODE);
    ASSERT_TRUE(waitUntil([&] { return loaded.size() == 1; }));
    EXPECT_EQ(loaded[0][1].toString().toUpper(), kPhysics);
    EXPECT_EQ(loaded[0][0].value<KeloRosterPtr>()->maxPossiblePoints(), 4.0f);

    // Another course while the roster shows: its roster is asked for (and this one fails, saying so).
    m_controller->courseListController()->updateAfterTableRowSelected(1);
    EXPECT_EQ(model()->selectedViewMode(), ROSTER_VIEW_MODE);
    ASSERT_TRUE(waitUntil([&] { return m_alerts.alerts().size() == 1; }));
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kRosterFailedMessage));
    EXPECT_EQ(loaded.size(), 1);

    // Refresh reloads the roster in view (and the course list, whose reply selects the course again).
    m_controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return loaded.size() >= 2; }));
    EXPECT_EQ(loaded[1][1].toString().toUpper(), kChemistry);
    EXPECT_EQ(rosterRequests().mid(0, 3), (QStringList { kPhysics, kChemistry, kChemistry }));

    // Without a selected course the button shows the roster and asks for nothing.
    ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));
    QTest::qWait(50);
    const qsizetype asked = rosterRequests().size();
    model()->setSelectedCourseIndex(-1);
    post(kCourseToolbarRosterButtonPressedNotification);
    EXPECT_EQ(model()->selectedViewMode(), ROSTER_VIEW_MODE);
    QTest::qWait(50);
    EXPECT_EQ(rosterRequests().size(), asked);
    EXPECT_EQ(m_alerts.alerts().size(), 1);
}

} // namespace
