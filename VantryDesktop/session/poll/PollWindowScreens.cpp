// The poll window's entries in the screenshot gallery: idle (210 wide), with a question open (380 wide,
// the timer and the vote count shown), and idle with Alt+Space held by another program.
#include "session/TWDraggableWindow.h"
#include "session/poll/TWPollWindowController.h"

#include "core/VantryDate.h"
#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> pollWindow(bool open, bool hotKeyTaken = false)
{
    // The gallery shows the window's content; the holder owns both the window and its controller.
    auto holder = std::make_unique<QWidget>();
    auto *controller = new TWPollWindowController(nullptr, {}, {}, holder.get());
    TWDraggableWindow *window = controller->window();
    window->setParent(holder.get());
    window->move(0, 0);
    if (open) {
        TWPollViewModel *model = controller->model();
        model->setCurrentPollingQuestion(KeloQuestionV5::question());
        model->setPollingActive(true);
        // Two minutes 5 into the question, 23 votes in.
        model->setTimeInterval(VantryDate::now().timeIntervalSince1970() - 125);
        model->setVoteCount(23);
        model->cleanup();
        window->setFixedWidth(kPollWindowOpenWidth);
    }
    controller->model()->setIsHotKeyHeldElsewhere(hotKeyTaken);
    holder->setFixedSize(window->size());
    return holder;
}

const ScreenGallery::Registration idle(
    QStringLiteral("TWPollWindow"), QStringLiteral("idle"), [] { return pollWindow(false); });
const ScreenGallery::Registration open(
    QStringLiteral("TWPollWindow"), QStringLiteral("question-open"), [] { return pollWindow(true); });
const ScreenGallery::Registration hotKeyTaken(
    QStringLiteral("TWPollWindow"), QStringLiteral("hot-key-taken"), [] { return pollWindow(false, true); });

} // namespace
