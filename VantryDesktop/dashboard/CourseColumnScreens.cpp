// The course column and the course toolbar strip in the screenshot gallery.
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardToolbarViewController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "widgets/TWAlertWindowController.h"

#include <QVBoxLayout>

namespace {

// A list entry with just the two keys, an id and a name. The name passes through
// GalleryText::outside, while the id goes in unchanged.
JsonDictPtr course(const QString &id, const QString &name)
{
    return JsonDict::create(
        { { QStringLiteral("id"), id }, { QStringLiteral("name"), GalleryText::outside(name) } });
}

// The gallery owns the view it renders; the controller goes after it (not while it is being destroyed).
template <typename Controller> std::unique_ptr<QWidget> viewOf(Controller *controller, QWidget *view)
{
    QObject::connect(view, &QObject::destroyed, controller, &QObject::deleteLater);
    return std::unique_ptr<QWidget>(view);
}

// The tables are filled first, because the row selected afterwards has to exist. Edit and delete
// are enabled along with that selection, so the empty column is left with the add button alone.
std::unique_ptr<QWidget> courseColumn(bool withCourses, bool archivedOpen)
{
    auto *controller = new TWDashboardLeftViewController;
    if (withCourses) {
        controller->setupCoursesTableAdapters(
            { course(QStringLiteral("a1"), QStringLiteral("Introduction to Physics")),
                course(QStringLiteral("a2"), QStringLiteral("Organic Chemistry II")),
                course(QStringLiteral("a3"),
                    QStringLiteral("Statistics for the Social Sciences and Humanities")) },
            { course(QStringLiteral("r1"), QStringLiteral("Biology 101 (Spring)")) });
        controller->selectActiveCoursesTableRow(1);
        // The id is in capitals although the entry holds "a3"; CourseDictionary::hasIdentifier
        // counts the two as the same course.
        controller->updateAttendanceAnimationIsHiddenState(false, QStringLiteral("A3"));
        controller->updateDeleteCourseButtonIsEnabledState(true);
        controller->updateEditCourseButtonIsEnabledState(true);
    }
    controller->updateAddCourseButtonIsEnabledState(true);
    if (archivedOpen) {
        // The drawer opens through its click handler, with the header's own view passed as the
        // view that was clicked.
        TWClickableView *header = controller->archivedCoursesDrawerViewController()->view();
        controller->drawerViewWasClicked(header);
    }
    QWidget *view = controller->view();
    view->setFixedSize(240, 420);
    return viewOf(controller, view);
}

// A null press leaves the toolbar as it was constructed; otherwise the given member function runs
// on the controller before its view goes into the frame.
std::unique_ptr<QWidget> toolbar(void (TWDashboardToolbarViewController::*press)())
{
    auto *controller = new TWDashboardToolbarViewController(nullptr, ScreenGallery::resolver());
    if (press != nullptr)
        (controller->*press)();
    auto *frame = new QWidget;
    frame->setFixedSize(760, 30);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->rootView());
    // The layout made the frame the parent of the toolbar's view, so destroying the frame destroys
    // that view too. The controller is therefore tied to the frame.
    return viewOf(controller, frame);
}

// Here the model takes the controller's place in viewOf. The alert is raised first, since its
// window is fetched from the alert's controller afterwards.
std::unique_ptr<QWidget> gradebookError()
{
    auto *model = new TWDashboardToolbarModel(nullptr);
    model->showGradebookErrorAlert();
    QWidget *window = model->alertWindowController()->window();
    // Qt ignores a change of modality while a window is visible, so the window is hidden before it
    // becomes non-modal.
    window->hide();
    window->setWindowModality(Qt::NonModal);
    return viewOf(model, window);
}

// These constants are constructed before main runs, when no QApplication exists and no widget may
// be created. Each therefore hands over a function that builds its widget rather than the widget
// itself.
const ScreenGallery::Registration columnWithCourses(QStringLiteral("DashboardCourseColumn"),
    QStringLiteral("courses"), [] { return courseColumn(true, false); });
const ScreenGallery::Registration columnArchiveOpen(QStringLiteral("DashboardCourseColumn"),
    QStringLiteral("archive-open"), [] { return courseColumn(true, true); });
const ScreenGallery::Registration columnEmpty(QStringLiteral("DashboardCourseColumn"),
    QStringLiteral("empty"), [] { return courseColumn(false, false); });
const ScreenGallery::Registration toolbarCourse(
    QStringLiteral("DashboardToolbar"), QStringLiteral("course"), [] { return toolbar(nullptr); });
const ScreenGallery::Registration toolbarHistory(QStringLiteral("DashboardToolbar"),
    QStringLiteral("history"),
    [] { return toolbar(&TWDashboardToolbarViewController::sessionHistoryButtonPressed); });
const ScreenGallery::Registration gradebookAlert(
    QStringLiteral("DashboardToolbar"), QStringLiteral("gradebook-error"), [] { return gradebookError(); });

} // namespace
