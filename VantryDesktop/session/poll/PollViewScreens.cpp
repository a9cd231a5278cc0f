// The poll view's entries in the screenshot gallery: idle, busy with a request, a question open (the window
// widened to show the timer and the vote count), a count-up question without arrows, and the overlay.
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollViewModel.h"

#include "core/VantryDate.h"
#include "gallery/ScreenGallery.h"

namespace {

// Used for both the window and the view, so the two blend; declared before the registrations that
// draw with it.
const QColor kPollWindowBackground = QColor::fromRgbF(0.93f, 0.93f, 0.93f);

// The defaults describe the idle view, and each entry names only what differs. Designated
// initialisers must follow the order of these fields.
struct State {
    bool open = false;
    qint64 tasks = 0;
    // The votes and the arrows count only while open is true; pollView() does not read them
    // otherwise.
    qint64 votes = 0;
    bool arrows = true;
    bool overlay = false;
};

std::unique_ptr<QWidget> pollView(const State &state)
{
    auto window = std::make_unique<QWidget>();
    QPalette palette;
    palette.setColor(QPalette::Window, kPollWindowBackground);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The window is the parent of both model and view, so the returned pointer owns them all.
    auto *model = new TWPollViewModel(window.get());
    auto *view = new TWPollView(model, kPollWindowBackground, window.get());
    // The open view gets 380 instead of 210, and the window and the view must have the same size.
    const int width = state.open ? 380 : 210;
    window->setFixedSize(width, 50);
    view->resize(width, 50);
    if (state.open) {
        model->setPollingActive(true);
        // One minute 25 into the question.
        model->setTimeInterval(VantryDate::now().timeIntervalSince1970() - 85);
        model->setVoteCount(state.votes);
        model->setIsIncrementPollingTimerButtonHidden(!state.arrows);
        model->setIsDecrementPollingTimerButtonHidden(!state.arrows);
        model->cleanup();
    }
    // Applied whether or not a question is open, so "starting" is busy at 210 wide and "stopping"
    // busy at 380.
    model->setBackgroundTaskCount(state.tasks);
    model->setIsBlockingOverlayHidden(!state.overlay);
    return window;
}

// Objects at namespace scope are built before a QApplication exists, and a QWidget needs one, so
// each entry hands over a function that builds the view.
const ScreenGallery::Registration idle(
    QStringLiteral("TWPollView"), QStringLiteral("idle"), [] { return pollView({}); });
const ScreenGallery::Registration starting(
    QStringLiteral("TWPollView"), QStringLiteral("starting"), [] { return pollView({ .tasks = 1 }); });
const ScreenGallery::Registration open(QStringLiteral("TWPollView"), QStringLiteral("question-open"),
    [] { return pollView({ .open = true, .votes = 17 }); });
// Five digits try the width of the vote count, here with both arrows hidden.
const ScreenGallery::Registration manyVotes(QStringLiteral("TWPollView"),
    QStringLiteral("count-up-many-votes"),
    [] { return pollView({ .open = true, .votes = 12345, .arrows = false }); });
const ScreenGallery::Registration stopping(QStringLiteral("TWPollView"), QStringLiteral("stopping"),
    [] { return pollView({ .open = true, .tasks = 1, .votes = 17 }); });
const ScreenGallery::Registration overlay(
    QStringLiteral("TWPollView"), QStringLiteral("overlay"), [] { return pollView({ .overlay = true }); });

} // namespace
