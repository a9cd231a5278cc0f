// The live session's stand-in in the screenshot gallery: the attendees window's.
#include "session/StandInAttendeesWindowController.h"
#include "widgets/StandInWindow.h"

#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> attendeesWindow()
{
    auto *controller = new StandInAttendeesWindowController;
    // The order matters: updateCourseId only stores the id, and the attendance call after it
    // rewrites the window's text, which then names the course. The controller goes to the frame
    // with its window because it must outlive this function.
    controller->updateCourseId(QStringLiteral("6b1f0c1e-3a52-4c8b-9e57-0d5a4f1b2c3d"));
    controller->updateIsAttendanceSessionActiveState(true, QString());
    return StandInWindow::framedWithOwner(controller, controller->window());
}

const ScreenGallery::Registration attendeesRunning(
    QStringLiteral("StandInAttendeesWindow"), QStringLiteral("attendance"), [] { return attendeesWindow(); });

} // namespace
