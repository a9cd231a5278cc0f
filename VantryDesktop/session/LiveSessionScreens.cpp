// The live session's floating toolbar panel in the screenshot gallery, as the session controller builds
// it: expanded at the start of a session, collapsed, and under the grey overlay while the session ends.
#include "session/TWPollingSessionModel.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "notifications/NotificationCenter.h"

namespace {

enum class PanelState { Running, Collapsed, Ending };

std::unique_ptr<QWidget> panel(PanelState state)
{
    // Signed in nowhere: the session is built but never connects.
    auto holder = std::make_unique<QWidget>();
    auto *controller = new TWMasterToolbarWindowController(
        JsonDict::create({ { QStringLiteral("id"), QStringLiteral("6b1f0c1e-3a52-4c8b-9e57-0d5a4f1b2c3d") },
            { QStringLiteral("name"), GalleryText::outside(QStringLiteral("Introduction to Physics")) } }),
        QString(), ScreenGallery::resolver(), holder.get());
    controller->model()->stopNetworkIconTimer();
    controller->model()->setNetworkIconFrameCounter(1);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kPollingSessionAttendeesCountDidUpdateNotification),
        controller->pollingSessionModel(), { { QString::fromLatin1(kAttendeesCountKey), 18 } });
    if (state == PanelState::Collapsed)
        controller->collapse();
    if (state == PanelState::Ending)
        controller->model()->setIsBlockingOverlayHidden(false);
    QWidget *window = controller->window();
    const QSize size = window->size();
    window->setParent(holder.get());
    window->move(0, 0);
    window->show();
    holder->setFixedSize(size);
    return holder;
}

const ScreenGallery::Registration running(QStringLiteral("TWMasterToolbarWindowController"),
    QStringLiteral("running"), [] { return panel(PanelState::Running); });
const ScreenGallery::Registration collapsed(QStringLiteral("TWMasterToolbarWindowController"),
    QStringLiteral("collapsed"), [] { return panel(PanelState::Collapsed); });
const ScreenGallery::Registration ending(QStringLiteral("TWMasterToolbarWindowController"),
    QStringLiteral("ending"), [] { return panel(PanelState::Ending); });

} // namespace
