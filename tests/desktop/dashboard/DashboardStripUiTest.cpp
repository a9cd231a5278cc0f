// What the dashboard does for its course strip, signed in against the fake service on loopback: the roster
// loads for the selected course (its button, a new selection, Refresh), and the gradebook link opens the
// selected course's gradebook with a fresh token.
#include "SignedInDashboardFixture.h"

#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "widgets/TWClickableTextField.h"

#include "doubles/RecordingUrlOpener.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPhysics = u"A1B2C3D4-0000-4000-8000-000000000001"_s;
const QString kChemistry = u"A1B2C3D4-0000-4000-8000-000000000002"_s;
const QString kRosterPath = u"/vantry/v4/roster/course/"_s;
const QString kTokenPath = u"/vantry/v1/account/autologintoken"_s;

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

    // Refresh reloads the roster in view, and the course list, whose reply selects the course again and so
    // loads its roster once more.
    m_controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return loaded.size() >= 2; }));
    EXPECT_EQ(loaded[1][1].toString().toUpper(), kChemistry);
    ASSERT_TRUE(waitUntil([&] { return rosterRequests().size() == 4; }));
    EXPECT_EQ(rosterRequests(), (QStringList { kPhysics, kChemistry, kChemistry, kChemistry }));

    // Without a selected course the button shows the roster and asks for nothing.
    ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));
    const qsizetype asked = rosterRequests().size();
    model()->setSelectedCourseIndex(-1);
    post(kCourseToolbarRosterButtonPressedNotification);
    EXPECT_EQ(model()->selectedViewMode(), ROSTER_VIEW_MODE);
    QTest::qWait(50);
    EXPECT_EQ(rosterRequests().size(), asked);
    EXPECT_EQ(m_alerts.alerts().size(), 1);
}

TEST_F(DashboardStripTest, TheGradebookLinkOpensTheSelectedCoursesGradebookAndOnlyForItsOwnStrip)
{
    RecordingUrlOpener opener;
    ScopedCurrent<UrlOpener> scopedOpener { &opener };
    service().script(
        u"POST"_s, kTokenPath, FakeReply::json(200, R"({"token":"9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"})"));
    m_controller->courseListController()->updateAfterTableRowSelected(1);
    QWidget *window = m_controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    TWClickableTextField *link = m_controller->courseToolbarViewController()->launchGradebookLabel();
    ASSERT_TRUE(link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_TRUE(waitUntil([&] { return opener.urls().size() == 1; }));
    EXPECT_EQ(opener.urls()[0].toString(),
        m_resolver.currentWebInstructorLaunchString()
            + u"launch/9a0b1c2d-3e4f-4a5b-8c6d-7e8f9a0b1c2d?=gradebook&courseId="_s + kChemistry.toLower());
    const QList<RecordedRequest> tokens = service().requests(u"POST"_s, kTokenPath);
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_TRUE(tokens[0].signatureValid()) << qPrintable(tokens[0].signature);
    EXPECT_TRUE(m_controller->overlayView()->isHidden());

    // Another strip's request is not this dashboard's to answer.
    TWDashboardToolbarViewController otherStrip(model(), m_resolver);
    post(kAskDashboardForCredentialsNotification, &otherStrip);
    post(kAskDashboardForCredentialsNotification);
    QTest::qWait(100);
    EXPECT_EQ(service().requests(u"POST"_s, kTokenPath).size(), 1);
    EXPECT_EQ(opener.urls().size(), 1);
}

} // namespace
