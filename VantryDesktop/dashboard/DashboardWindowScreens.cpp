// The dashboard window's entries in the screenshot gallery: one for each panel it shows, and at work.
#include "dashboard/TWCoursesDrawerViewController.h"
#include "dashboard/TWCoursesTableViewController.h"
#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "dashboard/TWDashboardWindowController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include <QLabel>
#include <QMenu>

#include "notifications/NotificationCenter.h"

#include <QVBoxLayout>

namespace {

// The entry has the shape the windows expect after conversion, so the dates are already whole
// seconds, here 181 days apart. The course code is the id in capitals: "a1" gives "A1".
JsonDictPtr course(const QString &id, const QString &name, const QString &term)
{
    return JsonDict::create({ { QStringLiteral("id"), id }, { QStringLiteral("courseId"), id.toUpper() },
        { QStringLiteral("name"), GalleryText::outside(name) },
        { QStringLiteral("term"), GalleryText::outside(term) },
        { QStringLiteral("institutionName"), GalleryText::outside(QStringLiteral("Kelo State University")) },
        { QStringLiteral("meetingTimes"), JsonList::create() },
        { QStringLiteral("startDate"), int64_t(1767225600) },
        { QStringLiteral("endDate"), int64_t(1782864000) } });
}

// Holds the controller so that it goes before the window it shows.
class DashboardGalleryFrame : public QWidget {
public:
    DashboardGalleryFrame()
        : m_controller(std::make_unique<TWDashboardWindowController>(nullptr, ScreenGallery::resolver()))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *window = m_controller->window();
        // The Qt::Widget flag turns the controller's top-level window into an ordinary child,
        // which lets the layout place it inside the frame and the gallery render both as one
        // widget.
        window->setParent(this, Qt::Widget);
        layout->addWidget(window);
        resize(1024, 768);
    }
    // The reference is good for as long as the frame lives, so callers must keep the frame while
    // they use it.
    TWDashboardWindowController &controller() { return *m_controller; }

private:
    // Members are destroyed before the QWidget base, and it is the base that deletes the child
    // widgets. The controller therefore ends while its window still exists.
    std::unique_ptr<TWDashboardWindowController> m_controller;
};

// Builds a whole dashboard and brings it into the wanted state in steps: the profile, the course
// lists, the view mode, the selected course, and last the busy state. The lists must be in place
// before a course is selected by its index. The widget returned is in each case a
// DashboardGalleryFrame, which the entries below rely on when they cast it back to reach the
// controller.
std::unique_ptr<QWidget> dashboard(int viewMode, bool withCourses = true, bool busy = false)
{
    auto frame = std::make_unique<DashboardGalleryFrame>();
    TWDashboardWindowController &controller = frame->controller();
    TWDashboardModel *model = controller.model();
    auto profile = KeloProfileV2::profile();
    profile->setFirstName(GalleryText::outside(QStringLiteral("Ada")));
    profile->setLastName(GalleryText::outside(QStringLiteral("Lovelace")));
    profile->setInstitutionName(GalleryText::outside(QStringLiteral("Kelo State University")));
    profile->setEmail(QStringLiteral("ada@kelo.local"));
    controller.initializeWithProfile(profile);
    if (withCourses) {
        const CourseDictionaryList active = {
            course(QStringLiteral("a1"), QStringLiteral("Introduction to Physics"), QStringLiteral("Fall")),
            course(QStringLiteral("a2"), QStringLiteral("Organic Chemistry II"), QStringLiteral("Fall"))
        };
        const CourseDictionaryList archived
            = { course(QStringLiteral("r1"), QStringLiteral("Biology 101"), QStringLiteral("Spring")) };
        // The lists go to two places: the model, where the selected index refers to them, and the
        // course column, whose tables are built from them directly.
        model->setActiveCourses(active);
        model->setArchivedCourses(archived);
        controller.dashboardLeftViewController()->setupCoursesTableAdapters(active, archived);
        controller.dashboardLeftViewController()->updateAddCourseButtonIsEnabledState(true);
    }
    model->setSelectedViewMode(viewMode);
    // The panel's tab shows chosen, as the user's click on it would leave it.
    TWDashboardToolbarModel *tabs = controller.courseToolbarViewController()->model();
    // History and roster are the two modes with a tab to mark; for the others the toolbar stays as
    // the controller set it up.
    if (viewMode == HISTORY_VIEW_MODE)
        tabs->setSessionHistoryButtonState(1);
    else if (viewMode == ROSTER_VIEW_MODE)
        tabs->setRosterButtonState(1);
    // Index 0 is the first active course, "Introduction to Physics". The profile picture has the
    // courses listed but none selected, and adding a course selects none either.
    if (withCourses && viewMode != ADD_COURSE_VIEW_MODE && viewMode != PROFILE_VIEW_MODE)
        model->setSelectedCourseIndex(0);
    // A count of one stands for a request under way. Nothing here lowers it again, so the window
    // stays busy for the picture.
    if (busy)
        model->setNetworkTaskCount(1);
    return frame;
}

const ScreenGallery::Registration emptyMode(QStringLiteral("TWDashboardWindow"), QStringLiteral("empty"),
    [] { return dashboard(EMPTY_VIEW_MODE, false); });
const ScreenGallery::Registration addCourseMode(QStringLiteral("TWDashboardWindow"),
    QStringLiteral("add-course"), [] { return dashboard(ADD_COURSE_VIEW_MODE, false); });
const ScreenGallery::Registration courseMode(QStringLiteral("TWDashboardWindow"), QStringLiteral("course"),
    [] { return dashboard(COURSE_VIEW_MODE); });
const ScreenGallery::Registration historyMode(QStringLiteral("TWDashboardWindow"), QStringLiteral("history"),
    [] { return dashboard(HISTORY_VIEW_MODE); });
const ScreenGallery::Registration rosterMode(QStringLiteral("TWDashboardWindow"), QStringLiteral("roster"),
    [] { return dashboard(ROSTER_VIEW_MODE); });
const ScreenGallery::Registration profileMode(QStringLiteral("TWDashboardWindow"), QStringLiteral("profile"),
    [] { return dashboard(PROFILE_VIEW_MODE); });
// The account button's menu as it drops down.
const ScreenGallery::Registration accountMenu(
    QStringLiteral("TWDashboardWindow"), QStringLiteral("account-menu"), [] {
        // The menu belongs to the dashboard's controller, which goes with the frame when this
        // function returns. A label holding a picture of the menu is returned instead, since that
        // outlives both.
        auto frame = dashboard(PROFILE_VIEW_MODE);
        QMenu *menu = static_cast<DashboardGalleryFrame &>(*frame).controller().accountMenu();
        // The menu has not been popped up, so it is given its proper size before grab renders it.
        menu->adjustSize();
        auto picture = std::make_unique<QLabel>();
        picture->setPixmap(menu->grab());
        picture->adjustSize();
        // The conversion names QWidget, so the function returns the same pointer type as the other
        // entries and not one to a QLabel.
        return std::unique_ptr<QWidget>(std::move(picture));
    });
// The archived course chosen in its table: its banner offers to unarchive it, and no session starts.
const ScreenGallery::Registration archivedCourse(
    QStringLiteral("TWDashboardWindow"), QStringLiteral("archived-course"), [] {
        // The dashboard comes with the first active course selected; the click below then moves
        // the selection to the archived one.
        auto frame = dashboard(COURSE_VIEW_MODE);
        auto &controller = static_cast<DashboardGalleryFrame &>(*frame).controller();
        TWDashboardLeftViewController *column = controller.dashboardLeftViewController();
        // The drawer is opened so that the chosen row can be seen in the column.
        column->drawerViewWasClicked(column->archivedCoursesDrawerViewController()->view());
        // Stands in for the notification of a table click: it names the archived table and row 0,
        // which is "Biology 101", the one archived course. It goes straight to the handler instead
        // of through the notification centre, so just this dashboard's list controller receives
        // it.
        Notification click;
        click.userInfo
            = { { QString::fromLatin1(kCoursesTableIdKey), QString::fromLatin1(kArchivedCoursesTableId) },
                  { QString::fromLatin1(kCoursesTableRowKey), 0 } };
        controller.courseListController()->coursesTableRowWasPressed(click);
        return frame;
    });
const ScreenGallery::Registration busyMode(QStringLiteral("TWDashboardWindow"), QStringLiteral("loading"),
    [] { return dashboard(COURSE_VIEW_MODE, true, true); });

// Both questions come from static functions, so these entries need no dashboard behind them.
const ScreenGallery::Registration deleteCourseQuestion(QStringLiteral("TWDashboardWindow"),
    QStringLiteral("delete-course-question"),
    [] { return ScreenGallery::presentedAlert(TWDashboardWindowController::deleteCourseAlert()); });
const ScreenGallery::Registration quitQuestion(QStringLiteral("TWDashboardWindow"),
    QStringLiteral("quit-during-session-question"),
    [] { return ScreenGallery::presentedAlert(TWDashboardWindowController::quitAlert()); });

} // namespace
