// The master toolbar's entries in the screenshot gallery: the expanded column at the start of a
// session and during a question with the poll window shown, the collapsed column with the attendees
// window shown, and both columns under the blocking overlay.
#include "session/TWPollingSessionModel.h"
#include "session/toolbar/TWMasterToolbarView.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "widgets/TWToolbarButtons.h"

#include "gallery/ScreenGallery.h"
#include "notifications/NotificationCenter.h"

#include <QHBoxLayout>

namespace {

struct Setup {
    bool collapsed = false;
    bool questionStarted = false;
    bool overlay = false;
};

// The toolbar as its panel shows it: the host owns the model and the view and holds the visible
// column (both, side by side, when asked for the overlay).
std::unique_ptr<QWidget> toolbar(const Setup &setup)
{
    auto host = std::make_unique<QWidget>();
    auto *model = new TWMasterToolbarViewModel(host.get());
    model->stopNetworkIconTimer();
    auto *view = new TWMasterToolbarView(QRect(), model, host.get());
    view->hide();
    view->enableParticipants();
    model->setNetworkIconFrameCounter(2);
    // The count as the view's session posts it.
    auto *session = new QObject(host.get());
    view->observeSession(session, nullptr);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kPollingSessionAttendeesCountDidUpdateNotification), session,
        { { QString::fromLatin1(kAttendeesCountKey), 24 } });
    if (setup.questionStarted) {
        view->pollingButton()->setState(1);
        view->resultsButton()->setEnabled(true);
        view->resultsButtonCollapsed()->setEnabled(true);
        view->setSettingsButtonsEnabled(false);
    }
    if (setup.collapsed) {
        view->updateAttendeesButtonState(1);
        model->setToolbarIsCollapsed(true);
    }
    if (setup.overlay)
        model->setIsBlockingOverlayHidden(false);

    auto *layout = new QHBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    int width = 0;
    int height = 0;
    const auto place = [&](QWidget *column, int columnHeight) {
        column->setFixedSize(column->size());
        column->show();
        layout->addWidget(column, 0, Qt::AlignTop);
        width += column->width() + (width ? layout->spacing() : 0);
        height = std::max(height, columnHeight);
    };
    if (setup.overlay || !setup.collapsed)
        place(view->expandedToolbarView(), view->getExpandedHeight());
    if (setup.overlay || setup.collapsed)
        place(view->collapsedToolbarView(), view->getCollapsedHeight());
    host->setFixedSize(width, height);
    return host;
}

const ScreenGallery::Registration expanded(
    QStringLiteral("TWMasterToolbarView"), QStringLiteral("expanded-start"), [] { return toolbar({}); });
const ScreenGallery::Registration expandedPolling(QStringLiteral("TWMasterToolbarView"),
    QStringLiteral("expanded-question-running"), [] { return toolbar({ .questionStarted = true }); });
const ScreenGallery::Registration collapsed(QStringLiteral("TWMasterToolbarView"),
    QStringLiteral("collapsed-attendees-shown"),
    [] { return toolbar({ .collapsed = true, .questionStarted = true }); });
const ScreenGallery::Registration overlay(QStringLiteral("TWMasterToolbarView"),
    QStringLiteral("blocking-overlay"), [] { return toolbar({ .overlay = true }); });

} // namespace
