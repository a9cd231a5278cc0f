// The live session's stand-in in the screenshot gallery: the polling toolbar's.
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

const ScreenGallery::Registration toolbarRunning(
    QStringLiteral("StandInMasterToolbarWindow"), QStringLiteral("running"), [] { return toolbarWindow(); });

} // namespace
