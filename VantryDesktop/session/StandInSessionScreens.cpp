// The live session's stand-ins in the screenshot gallery: the polling toolbar's and the attendees window's.
#include "session/StandInAttendeesWindowController.h"
#include "session/StandInMasterToolbarWindowController.h"
#include "widgets/StandInWindow.h"

#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> toolbarWindow()
{
    auto *controller = new StandInMasterToolbarWindowController(
        JsonDict::create({ { QStringLiteral("name"), QStringLiteral("Introduction to Physics") } }),
        QStringLiteral("1A2B3C4D"));
    return StandInWindow::framedWithOwner(controller, controller->window());
}

std::unique_ptr<QWidget> attendeesWindow()
{
    auto *controller = new StandInAttendeesWindowController;
    controller->updateCourseId(QStringLiteral("6b1f0c1e-3a52-4c8b-9e57-0d5a4f1b2c3d"));
    controller->updateIsAttendanceSessionActiveState(true, QString());
    return StandInWindow::framedWithOwner(controller, controller->window());
}

const ScreenGallery::Registration toolbarRunning(
    QStringLiteral("StandInMasterToolbarWindow"), QStringLiteral("running"), [] { return toolbarWindow(); });
const ScreenGallery::Registration attendeesRunning(
    QStringLiteral("StandInAttendeesWindow"), QStringLiteral("attendance"), [] { return attendeesWindow(); });

} // namespace
