// The reconnect panel's entries in the screenshot gallery: the panel as a dropped connection shows it, with a
// question running (its Stop offered), and after that Stop.
#include "live/reconnect/TWReconnectSessionWindowController.h"

#include "gallery/ScreenGallery.h"

#include <functional>

namespace {

std::unique_ptr<QWidget> reconnectPanel(
    const std::function<void(TWReconnectSessionWindowController *)> &state)
{
    auto *controller = new TWReconnectSessionWindowController;
    if (state)
        state(controller);
    QWidget *panel = controller->window();
    auto frame = ScreenGallery::framedWithOwner(controller, panel);
    frame->setFixedSize(panel->size());
    return frame;
}

const ScreenGallery::Registration reconnecting(QStringLiteral("TWReconnectSessionWindow"),
    QStringLiteral("reconnecting"), [] { return reconnectPanel(nullptr); });
const ScreenGallery::Registration questionRunning(
    QStringLiteral("TWReconnectSessionWindow"), QStringLiteral("reconnecting-question-running"), [] {
        return reconnectPanel(
            [](TWReconnectSessionWindowController *panel) { panel->setStopQuestionAction([] {}); });
    });
const ScreenGallery::Registration questionStopped(
    QStringLiteral("TWReconnectSessionWindow"), QStringLiteral("reconnecting-question-stopped"), [] {
        return reconnectPanel(
            [](TWReconnectSessionWindowController *panel) { panel->showQuestionStopped(); });
    });

} // namespace
