// The course title strip and the course panel's state: what a new one holds, the title and Edit button
// following their model, and Edit asking for the course window exactly once per press.
#include "courses/TWCourseViewCourseTitleModel.h"
#include "courses/TWCourseViewCourseTitleViewController.h"
#include "courses/TWCourseViewModel.h"
#include "widgets/TWColor.h"

#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Drives the title strip through its controller's update calls and compares model, label and
// button, then counts what reaches the default notification centre. Each test builds its own
// controller or model, so the centre is the one object they share.
TEST(CourseTitleBar, StartsEmptyAndEnabledAndFollowsItsModel)
{
    TWCourseViewCourseTitleViewController title;
    // Null is stricter than empty: a title set to a zero-length string would fail here, while the
    // label only has to show no text.
    EXPECT_TRUE(title.model()->courseTitle().isNull());
    EXPECT_TRUE(title.model()->isEditButtonEnabled());
    EXPECT_TRUE(title.editButton()->isEnabled());
    EXPECT_TRUE(title.titleLabel()->text().isEmpty());
    EXPECT_EQ(title.titleLabel()->palette().color(QPalette::WindowText),
        TWColor::accountDashboardTabViewTitleColor());

    title.updateCourseTitleString(u"Physics 101"_s);
    EXPECT_EQ(title.model()->courseTitle(), u"Physics 101"_s);
    EXPECT_EQ(title.titleLabel()->text(), u"Physics 101"_s);
    title.updateEditButtonEnabledState(false);
    EXPECT_FALSE(title.editButton()->isEnabled());
}

TEST(CourseTitleBar, EditPostsOncePerPressAndNothingWhileDisabled)
{
    TWCourseViewCourseTitleViewController title;
    title.show();
    QObject listener;
    std::vector<QObject *> senders;
    // The callback writes to a local vector by reference, so the observer has to be removed before
    // this test returns.
    NotificationCenter::defaultCenter().addObserver(&listener, QString::fromUtf8(kEditCourseNotification),
        nullptr, [&senders](const Notification &n) { senders.push_back(n.object); });
    QTest::mouseClick(title.editButton(), Qt::LeftButton);
    // Stops the test on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders.front(), title.editButton());

    title.updateEditButtonEnabledState(false);
    QTest::mouseClick(title.editButton(), Qt::LeftButton);
    // Qt drops clicks on a disabled button, so the direct call checks that edit() itself posts
    // nothing; the count stays at 1.
    title.edit();
    EXPECT_EQ(senders.size(), 1u);
    NotificationCenter::defaultCenter().removeObserver(&listener);
}

TEST(CourseViewModel, Defaults)
{
    TWCourseViewModel model;
    EXPECT_EQ(model.sessionButtonTitle(), u"Start Polling Session"_s);
    EXPECT_FALSE(model.isBannerHidden());
    EXPECT_FALSE(model.isAttendanceSessionActive());
}
