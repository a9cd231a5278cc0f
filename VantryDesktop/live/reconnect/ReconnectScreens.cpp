// The reconnect panel's entry in the screenshot gallery: the panel as a dropped connection shows it.
#include "live/reconnect/TWReconnectSessionWindowController.h"

#include "gallery/ScreenGallery.h"

namespace {

const ScreenGallery::Registration reconnecting(
    QStringLiteral("TWReconnectSessionWindow"), QStringLiteral("reconnecting"), [] {
        auto *controller = new TWReconnectSessionWindowController;
        QWidget *panel = controller->window();
        auto frame = ScreenGallery::framedWithOwner(controller, panel);
        frame->setFixedSize(panel->size());
        return frame;
    });

} // namespace
