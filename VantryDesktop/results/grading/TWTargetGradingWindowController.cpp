/*
 * Builds the grading window and keeps its views in step with the view model. windowDidLoad links
 * the views to this controller, lays them out, connects the observers and draws the first state.
 * Canvas drags, resizes and result notifications then go through setupTargetObjects, which turns
 * the model's corners into m_correctRegionRect and rebuilds the region, dots and overlay.
 * placeCornerAdorners has to follow it, because it reads that rectangle. cleanup cuts the links
 * before the widgets are deleted.
 */
#include "results/grading/TWTargetGradingWindowController.h"

#include "results/ResultsImages.h"
#include "results/ResultsLog.h"
#include "results/TargetResponsesAdapter.h"
#include "results/grading/CornerAdorner.h"
#include "results/grading/CorrectRegionRectView.h"
#include "results/grading/ImageFrameView.h"
#include "results/grading/RootView.h"
#include "results/target/TWTargetAnswerDot.h"
#include "results/target/TWTargetGradedOverlayView.h"
#include "results/target/TWTargetGradedRegionView.h"
#include "results/target/TWTargetResultsViewController.h"
#include "results/window/TWResultsViewModel.h"

#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"
#include "widgets/TWImageView.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowFrameMemory.h"

#include "notifications/NotificationCenter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kButtonBarHeight = 56;
constexpr QSize kMarqueeButtonSize(40, 32);
// The region container lies this much lower than the picture view (see the header).
constexpr double kContainerOffset = 10;

} // namespace

TWTargetGradingWindowController::TWTargetGradingWindowController(QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<TWTargetGradingViewModel>())
{
    buildWindow();
}

TWTargetGradingWindowController::~TWTargetGradingWindowController()
{
    // cleanup still uses the views, so it has to come before the deletion. The window has no
    // parent and does not delete itself on close, so it is deleted here together with its child
    // widgets.
    cleanup();
    delete m_window;
}

void TWTargetGradingWindowController::buildWindow()
{
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_rootView = new RootView(m_window);
    m_rootView->setAutoFillBackground(true);

    m_imageView = new TWImageView(m_rootView);
    m_imageView->setAutoFillBackground(true);
    QPalette grey = m_imageView->palette();
    grey.setColor(QPalette::Window, QColor(0x99, 0x99, 0x99));
    m_imageView->setPalette(grey);
    m_gradedOverlayView = new TWTargetGradedOverlayView(m_imageView);
    m_answerDotsView = new QWidget(m_imageView);
    m_answerDotsView->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Siblings made later stack higher: first the canvas, then the region drawings, then the
    // draggable rectangle and the handles. The drawings ignore the mouse, so a press on them falls
    // through to the canvas.
    m_imageFrameView = new ImageFrameView(m_rootView);
    m_correctRegionView = new QWidget(m_rootView);
    m_correctRegionView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_correctRegionRectView = new CorrectRegionRectView(m_rootView);
    m_correctRegionRectView->setGeometry(0, 0, 0, 0);
    m_correctRegionRectView->hide();
    for (std::size_t i = 0; i < m_adorners.size(); ++i) {
        m_adorners[i] = new CornerAdorner(m_rootView);
        // Handles are numbered from 1, since resizeCorrectLocations accepts only 1 to 4.
        m_adorners[i]->setIndex(qint64(i) + 1);
    }

    m_buttonBar = new QWidget(m_rootView);
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(16, 12, 16, 12);
    m_rectangularMarqueeButton = new TWToolbarButtons(QRect(QPoint(0, 0), kMarqueeButtonSize));
    m_rectangularMarqueeButton->setFixedSize(kMarqueeButtonSize);
    m_rectangularMarqueeButton->setImages(
        ResultsImages::pixmap(QString::fromLatin1(kMarqueeNormalImage), kMarqueeButtonSize),
        ResultsImages::pixmap(QString::fromLatin1(kMarqueeHoverImage), kMarqueeButtonSize));
    m_rectangularMarqueeButton->setSecondary(
        ResultsImages::pixmap(QString::fromLatin1(kMarqueeSelectedImage), kMarqueeButtonSize));
    m_rectangularMarqueeButton->setToolTip(QStringLiteral("Draw the correct region"));
    m_rectangularMarqueeButton->setAction([this](TWToolbarButtons *) { rectangularMarqueeButton(); }, this);
    bar->addWidget(m_rectangularMarqueeButton);
    bar->addStretch(1);
    m_cancelButton = new QPushButton(QString::fromLatin1(kTargetGradingCancelTitle));
    m_saveButton = new QPushButton(QString::fromLatin1(kTargetGradingSaveTitle));
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &TWTargetGradingWindowController::cancel);
    connect(m_saveButton, &QPushButton::clicked, this, &TWTargetGradingWindowController::save);
    bar->addWidget(m_cancelButton);
    bar->addWidget(m_saveButton);

    m_progressIndicator = new TWProgressIndicatorView(m_rootView);
    m_progressIndicator->hide();
}

// Only hands the picture over. The canvas gets its frame from layoutWindow, so a picture set after
// loading needs another layout before the canvas matches it.
void TWTargetGradingWindowController::setPicture(const QImage &picture)
{
    m_imageView->setImage(picture);
}

QPointF TWTargetGradingWindowController::containerOrigin() const
{
    // setupTargetObjects takes the same offset off the region's y, so the two cancel out and the
    // region lands on the picture.
    return QPointF(m_imageView->pos()) + QPointF(0, kContainerOffset);
}

void TWTargetGradingWindowController::layoutWindow()
{
    const QSize size = m_window->size();
    m_rootView->setGeometry(0, 0, size.width(), size.height());
    // The picture gets what the button bar leaves: 712 of a window 768 high. The floor of 0 covers
    // a window lower than the bar.
    m_imageView->setGeometry(0, 0, size.width(), std::max(0, size.height() - kButtonBarHeight));
    m_buttonBar->setGeometry(0, m_imageView->height(), size.width(), kButtonBarHeight);
    m_answerDotsView->setGeometry(m_imageView->rect());
    m_correctRegionView->setGeometry(QRectF(containerOrigin(), QSizeF(m_imageView->size())).toRect());
    m_progressIndicator->setGeometry(m_rootView->rect());
    // The canvas covers the picture as drawn, not the whole image view, so mouse points on it are
    // picture points. It depends on the image view's geometry set above.
    m_imageFrameView->setGeometry(
        m_imageView->imageFrame().translated(QPointF(m_imageView->pos())).toAlignedRect());
}

void TWTargetGradingWindowController::windowDidLoad()
{
    // showWindow calls this every time; a second pass would connect the observers twice.
    if (m_loaded)
        return;
    m_loaded = true;
    m_rootView->setGradingParent(this);
    m_window->resize(1024, 768);
    layoutWindow();

    m_imageFrameView->setGradingParent(this);
    // Set by hand, because the model's state signal is not connected to the button until
    // createObservers runs.
    m_rectangularMarqueeButton->setState(1);
    m_model->setIsMarqueeSelectionEnabled(true);

    for (CornerAdorner *adorner : m_adorners)
        adorner->setGradingParent(this);
    // The handles start out visible only if the question is already graded. Without a session, a
    // fresh score settings record is used for that test.
    const TargetResponsesAdapter adapter(m_model->currentQuestionForTargetGrading(),
        m_model->pollingSessionModel() ? m_model->pollingSessionModel()->scoreSettings()
                                       : KeloScoreSettings::scoreSettings());
    updateCornerAdornersHiddenState(!adapter.isTargetQuestionGraded());
    m_correctRegionRectView->setGradingParent(this);

    m_window->setWindowTitle(m_model->windowTitle());
    QScreen *screen = m_parentScreen ? m_parentScreen.data() : QGuiApplication::primaryScreen();
    m_window->setGeometry(
        TWWindowFrameMemory::centeredWindowFrameFromParentDeepestScreen(this, m_window, screen));
    // Centring may have changed the window's size, and the filter that reacts to resizes is
    // installed only in createObservers, so the layout is repeated here before anything is drawn.
    layoutWindow();
    createObservers();
    setupTargetObjects();
    placeCornerAdorners();
    updateBusyState();
}

void TWTargetGradingWindowController::showWindow()
{
    windowDidLoad();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TWTargetGradingWindowController::createObservers()
{
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kUpdateTargetResultsNotification), nullptr,
        [this](const Notification &) { updateTargetResults(); });
    // Connections are kept in m_connections so that removeObservers can cut them.
    // targetDataChanged is not among them, so code that edits the region has to call
    // setupTargetObjects itself.
    m_connections.append(
        connect(m_model.get(), &TWTargetGradingViewModel::marqueeSelectionToggleButtonStateChanged, this,
            [this] { m_rectangularMarqueeButton->setState(m_model->marqueeSelectionToggleButtonState()); }));
    m_connections.append(connect(m_model.get(), &TWTargetGradingViewModel::isProgressIndicatorHiddenChanged,
        this, &TWTargetGradingWindowController::updateBusyState));
    m_connections.append(connect(m_model.get(), &TWTargetGradingViewModel::windowTitleChanged, this,
        [this] { m_window->setWindowTitle(m_model->windowTitle()); }));
    m_connections.append(connect(m_imageFrameView, &TrackingRegionView::isDraggingChanged, this, [this] {
        // Handles stay out of the way while a region is drawn, and show only for a region.
        updateCornerAdornersHiddenState(m_imageFrameView->isDragging() || m_correctRegionRect.isEmpty());
        m_rootView->resetCursorRects();
    }));
    // The start and end of these drags make the root view choose its cursor again; the canvas does
    // the same in its own handler above.
    for (TrackingRegionView *view : { static_cast<TrackingRegionView *>(m_correctRegionRectView),
             static_cast<TrackingRegionView *>(m_adorners[0]),
             static_cast<TrackingRegionView *>(m_adorners[1]),
             static_cast<TrackingRegionView *>(m_adorners[2]),
             static_cast<TrackingRegionView *>(m_adorners[3]) })
        m_connections.append(
            connect(view, &TrackingRegionView::isDraggingChanged, m_rootView, &RootView::resetCursorRects));
    m_window->installEventFilter(this);
}

void TWTargetGradingWindowController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_window)
        m_window->removeEventFilter(this);
}

void TWTargetGradingWindowController::cleanup()
{
    // Observers go first, so that no notification or signal arrives while the views are losing
    // their link to this controller.
    removeObservers();
    m_imageFrameView->setGradingParent(nullptr);
    for (CornerAdorner *adorner : m_adorners)
        adorner->setGradingParent(nullptr);
    m_correctRegionRectView->setGradingParent(nullptr);
    m_rootView->setGradingParent(nullptr);
    m_model->cleanup();
}

void TWTargetGradingWindowController::save()
{
    m_model->gradeTargetQuestion();
}

void TWTargetGradingWindowController::cancel()
{
    // Nothing has to be undone: the question receives the drawn region only after a successful
    // save.
    m_model->postGradingModeDisabled();
}

void TWTargetGradingWindowController::rectangularMarqueeButton()
{
    // Only the model is changed here; the button follows through the state signal.
    m_model->setIsMarqueeSelectionEnabled(!m_model->isMarqueeSelectionEnabled());
}

void TWTargetGradingWindowController::updateTargetResults()
{
    setupTargetObjects();
    placeCornerAdorners();
    // The two calls above place the handles but do not show or hide them, so visibility is settled
    // separately.
    updateCornerAdornersHiddenState(m_model->targetData()->correctLocations().empty());
}

void TWTargetGradingWindowController::setupTargetObjects()
{
    // Without a picture there is no frame to scale to, and the views keep what they last showed.
    if (m_imageView->image().isNull())
        return;
    const QRectF frame = m_imageView->imageFrame();
    // Both axes scale by the longer side, which is what the corners are normalised to. In a 400 by
    // 200 frame at y 50, a corner y of 0.125 gives 0.125 * 400 + 50 - 10 = 90, and the container's
    // offset brings it to 100 in the root view.
    const double s = std::max(double(frame.width()), double(frame.height()));
    m_correctRegionRect = QRectF();
    QList<TWTargetGradedRegionView *> regionViews;
    if (const auto c = TWTargetGradingViewModel::polygonCorners(m_model->targetData())) {
        const auto &p = *c;
        m_correctRegionRect
            = QRectF(double(p[0]->x()) * s + frame.x(), double(p[0]->y()) * s + frame.y() - kContainerOffset,
                double(p[1]->x() - p[0]->x()) * s, double(p[3]->y() - p[0]->y()) * s);
        // While the rectangle itself is dragged it is neither moved nor hidden here, so the widget
        // that has the mouse is left alone. m_correctRegionRect still follows the model.
        if (!m_correctRegionRectView->isDragging()) {
            m_correctRegionRectView->setGeometry(m_correctRegionRect.translated(containerOrigin()).toRect());
            m_correctRegionRectView->show();
        }
        regionViews.append(new TWTargetGradedRegionView(m_correctRegionRect, m_correctRegionView));
    } else if (!m_correctRegionRectView->isDragging()) {
        m_correctRegionRectView->hide();
    }

    // The old drawings are replaced, not adjusted. The new ones need show(), because a child added
    // to a visible parent starts hidden.
    qDeleteAll(m_correctRegionViews);
    m_correctRegionViews = regionViews;
    for (TWTargetGradedRegionView *view : std::as_const(m_correctRegionViews))
        view->show();
    // The handles are raised after the rectangle, so a press on a corner, where they overlap,
    // reaches the handle.
    m_correctRegionRectView->raise();
    for (CornerAdorner *adorner : m_adorners)
        adorner->raise();

    // Dots are rebuilt on each call, since their layout depends on both the target data and the
    // picture's frame.
    qDeleteAll(m_answerDots);
    m_answerDots.clear();
    for (const auto &[dotFrame, type] :
        TWTargetResultsViewController::layoutFor(m_model->targetData(), frame).dots) {
        auto *dot = new TWTargetAnswerDot(dotFrame, type, m_answerDotsView);
        dot->show();
        m_answerDots.append(dot);
    }

    // The overlay darkens the picture outside the region, measured in the overlay's own coordinates.
    const QRectF inPicture = m_correctRegionRect.translated(0, kContainerOffset).intersected(frame);
    m_gradedOverlayView->setGeometry(frame.toAlignedRect());
    // Adding the offset gives image view coordinates, and taking off the frame's corner gives the
    // overlay's own: a region y of 90 with the frame at y 50 becomes 100, then 50.
    m_gradedOverlayView->setExcludedRect(inPicture.translated(-frame.topLeft()));
    m_gradedOverlayView->setVisible(!m_model->isTargetGradedOverlayHidden());
}

void TWTargetGradingWindowController::updateCornerAdornersHiddenState(bool hidden)
{
    for (CornerAdorner *adorner : m_adorners)
        adorner->setVisible(!hidden);
}

void TWTargetGradingWindowController::updateCornerAdornersFrames(const QRectF &r, const QSizeF &)
{
    // Handles 1 to 4 sit on the region's lower-left, lower-right, upper-right and upper-left corners.
    const double left = r.x() - 5;
    const double right = r.x() + r.width() - 5;
    const double lower = r.y() + r.height() - 5;
    const double upper = r.y() - 5;
    const QPointF origins[] = { { left, lower }, { right, lower }, { right, upper }, { left, upper } };
    for (std::size_t i = 0; i < m_adorners.size(); ++i) {
        // Being flipped makes resizeCorrectLocations remap the index: handle 1, at the lower left,
        // becomes 5 - 1 = 4, the case that moves the left-bottom point both ways.
        m_adorners[i]->setIsFlipped(true);
        // The 5 taken off above centres a handle on its corner. For a region at (100, 90) sized
        // 200 by 80, handle 1 starts at (95, 165), and a container origin of (0, 10) puts it at
        // (95, 175).
        m_adorners[i]->move((origins[i] + containerOrigin()).toPoint());
    }
}

void TWTargetGradingWindowController::placeCornerAdorners()
{
    // An empty region still moves the handles; hiding them is left to
    // updateCornerAdornersHiddenState.
    updateCornerAdornersFrames(m_correctRegionRect, QSizeF(m_imageView->size()));
}

void TWTargetGradingWindowController::setCursorWithType(int type)
{
    // Set on the root view so that child widgets without a cursor of their own inherit it. Other
    // types fall back to the arrow.
    m_rootView->setCursor(type == CrosshairCursor ? Qt::CrossCursor
            : type == ClosedHandCursor            ? Qt::ClosedHandCursor
                                                  : Qt::ArrowCursor);
}

void TWTargetGradingWindowController::windowDidResize()
{
    // The order matters: the new layout fixes the picture's frame, the frame gives the region
    // rectangle, and that rectangle places the handles.
    layoutWindow();
    setupTargetObjects();
    placeCornerAdorners();
}

void TWTargetGradingWindowController::updateBusyState()
{
    m_progressIndicator->setVisible(!m_model->isProgressIndicatorHidden());
    // Raised each time, because setupTargetObjects lifts the rectangle and the handles above their
    // siblings.
    m_progressIndicator->raise();
}

bool TWTargetGradingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize)
            windowDidResize();
        else if (event->type() == QEvent::Close)
            // Closing the window leaves grading as Cancel does.
            cancel();
    }
    // Events are watched, not consumed: the base filter returns false, so the window still handles
    // its own resize or close.
    return QObject::eventFilter(watched, event);
}
