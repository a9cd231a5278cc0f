// The dashboard after sign-in against the fake service on loopback: the account's courses fill the course
// column and the first active one shows; a failed first load tells the login window; Sign Out drops the
// credentials and hands back.
#include "SignedInDashboardFixture.h"

#include "account/profile/TWAccountProfileController.h"
#include "account/profile/TWProfileView.h"
#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"
#include "dashboard/LastSelectedCourseStore.h"
#include "widgets/TWProgressIndicatorView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using DashboardSignInTest = SignedInDashboardTest;

TEST_F(DashboardSignInTest, TheAccountsCoursesFillTheColumnAndTheFirstActiveOneShows)
{
    // Only c-2 carries dateArchived, so the three courses split into two active ones, Physics and
    // Chemistry, and one archived.
    service().script(u"GET"_s, kCoursesPath, FakeReply::json(200, R"({"courses":[
        {"id":"c-1","name":"Physics","courseId":"PHY101","startDate":1700000000000},
        {"id":"c-2","name":"Old Biology","dateArchived":1600000000000},
        {"id":"c-3","name":"Chemistry"}]})"));
    // The checks below follow without a wait, so they rely on the first course load being over
    // when signIn() returns.
    signIn();
    EXPECT_EQ(m_delegate.m_calls, QStringList({ u"completed"_s }));
    EXPECT_TRUE(m_controller->isInitialized());
    TWDashboardModel *model = m_controller->model();
    EXPECT_EQ(model->activeCourses().size(), 2);
    EXPECT_EQ(model->archivedCourses().size(), 1);
    EXPECT_EQ(model->selectedViewMode(), COURSE_VIEW_MODE);
    // The index counts within the active courses, so 0 is Physics, which also gives the window its
    // title.
    EXPECT_EQ(model->selectedCourseIndex(), 0);
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Physics"_s);
    EXPECT_FALSE(m_controller->courseView()->isHidden());
    EXPECT_EQ(model->networkTaskCount(), 0);
    EXPECT_TRUE(m_controller->overlayView()->isHidden());
    // The instructor's own choice is remembered.
    QTest::keyRelease(m_controller->window(), Qt::Key_Down);
    // Down moves from index 0 to 1 of the active courses. Old Biology sits between the two in the
    // reply but is archived, so the next one is Chemistry.
    EXPECT_EQ(m_controller->window()->windowTitle(), u"Chemistry"_s);
    // The choice is stored per user, so it is read back under the signed-in user's parsed
    // identifier.
    EXPECT_EQ(
        LastSelectedCourseStore::getLastSelectedCourseIdForUserId(*VantryID::identifierFromString(kUser)),
        u"c-3"_s);
    EXPECT_TRUE(service().lastRequest(u"GET"_s, kCoursesPath).signatureValid());
}

TEST_F(DashboardSignInTest, OnlyArchivedCoursesOfferTheAddCoursePanel)
{
    // The single course is archived, which leaves the active list empty: there is nothing to
    // select and no name for the title.
    service().script(u"GET"_s, kCoursesPath,
        FakeReply::json(200, R"({"courses":[{"id":"c-2","name":"Old","dateArchived":1600000000000}]})"));
    signIn();
    EXPECT_EQ(m_controller->model()->selectedViewMode(), ADD_COURSE_VIEW_MODE);
    EXPECT_FALSE(m_controller->addCourseView()->isHidden());
    EXPECT_EQ(m_controller->window()->windowTitle(), QString());
}

TEST_F(DashboardSignInTest, AFailedFirstLoadTellsTheLoginWindowOnceAndARefreshFailureNothing)
{
    // The replies are used up in order: the 500 answers sign-in, the empty list the first refresh,
    // and the last 500 the second refresh.
    service().script(u"GET"_s, kCoursesPath,
        { FakeReply::json(500, R"({"error":{}})"), FakeReply::json(200, R"({"courses":[]})"),
            FakeReply::json(500, R"({"error":{}})") });
    signIn();
    EXPECT_EQ(m_delegate.m_calls, QStringList({ u"failed"_s }));
    EXPECT_FALSE(m_controller->isInitialized());
    // The controller is still uninitialized here, so this refresh stands in for the first load and
    // its success is reported as "completed".
    m_controller->refresh();
    ASSERT_TRUE(waitUntil([this] { return m_delegate.m_calls.size() == 2; }));
    EXPECT_EQ(m_delegate.m_calls.last(), u"completed"_s);
    m_controller->refresh();
    // A failure after initialization makes no delegate call to wait for, so the task count falling
    // back to zero marks the end of the load.
    ASSERT_TRUE(waitUntil([this] { return m_controller->model()->networkTaskCount() == 0; }));
    EXPECT_EQ(m_delegate.m_calls.size(), 2);
}

TEST_F(DashboardSignInTest, SignOutDropsTheCredentialsAndHandsBack)
{
    service().script(u"GET"_s, kCoursesPath, FakeReply::json(200, R"({"courses":[]})"));
    signIn();
    const QList<QAction *> items = m_controller->accountMenu()->actions();
    // value() gives a null pointer for an index out of range, so an empty menu (index -1) stops at
    // the assertion below.
    QAction *signOut = items.value(items.size() - 1);
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->text(), u"Sign Out"_s);
    signOut->trigger();
    EXPECT_EQ(m_delegate.m_calls.last(), u"logout"_s);
    // Signing out must also clear the resolver's credential service, not just hide the window.
    EXPECT_EQ(m_resolver.getCredentialService(), nullptr);
    EXPECT_FALSE(m_controller->window()->isVisible());
}

TEST_F(DashboardSignInTest, MyProfileShowsThePanelAndEditOpensTheEditor)
{
    service().script(u"GET"_s, kCoursesPath, FakeReply::json(200, R"({"courses":[]})"));
    signIn();
    const QList<QAction *> items = m_controller->accountMenu()->actions();
    // This is an assertion because at(0) below needs the item to exist.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), u"My Profile"_s);
    items.at(0)->trigger();
    EXPECT_EQ(m_controller->model()->selectedViewMode(), PROFILE_VIEW_MODE);
    // isVisibleTo() asks whether the panel would show if the window did, so the check doesn't
    // depend on the window being on screen.
    EXPECT_TRUE(m_controller->manageProfileView()->isVisibleTo(m_controller->window()));
    auto *panel = static_cast<TWProfileView *>(m_controller->manageProfileView());
    EXPECT_EQ(panel->instructorNameField()->text(), m_controller->accountButton()->text());
    QTest::mouseClick(panel->editProfileButton(), Qt::LeftButton);
    TWProfileEditWindowController *editor = m_controller->profileController()->profileEditWindowController();
    // The editor is fetched only after the click, and a null one ends the test before it is
    // dereferenced.
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_EQ(editor->window()->windowModality(), Qt::ApplicationModal);
    // The editor is application-modal and would block input to other windows, so the test doesn't
    // leave it open.
    editor->cancel();
}

} // namespace
