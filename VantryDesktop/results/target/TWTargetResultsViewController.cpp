/*
 * Draws a target question's answers over its picture and offers grading while the pointer is on
 * it. A results update, a resize or a new picture leads to setupTargetObjects, which fetches the
 * selected question's data, lets layoutFor turn its points into rectangles, and brings the region
 * views, dots and overlay into line with them. Hovering takes another path: the event filter,
 * gated by the tracking flag, sets a model property, and the observation of that property shows or
 * hides the grading prompt. A click on the prompt ends in a notification sent on behalf of the
 * results window.
 */
#include "results/target/TWTargetResultsViewController.h"

#include "results/ResultsLog.h"
#include "results/TargetResponsesAdapter.h"
#include "results/grading/TWTargetGradingViewModel.h"
#include "results/target/TWTargetGradedOverlayView.h"
#include "results/target/TWTargetGradedRegionView.h"
#include "results/window/TWResultsWindowController.h"

#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"
#include "widgets/TWImageView.h"
#include "widgets/TWLabel.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "notifications/NotificationCenter.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The background's border; the picture lies inside it.
constexpr int kBorder = 2;
// Fixed size of the clickable area; layoutViews centres it on the picture view whatever that
// view's size.
constexpr QSize kClickableAreaSize(170, 36);

} // namespace

TWTargetResultsViewController::Layout TWTargetResultsViewController::layoutFor(
    const TargetDataV1Ptr &data, const QRectF &pictureFrame)
{
    Layout layout;
    if (!data)
        return layout;
    // The stored points make the picture's longer side 1.0.
    const double s = std::max(double(pictureFrame.width()), double(pictureFrame.height()));
    QRectF lastRegion;
    // The first corner is the origin, the second gives the width and the fourth the height; the
    // third is not read, so the region is treated as an upright rectangle and the corner order
    // matters.
    if (const auto corners = TWTargetGradingViewModel::polygonCorners(data)) {
        const auto &p = *corners;
        const double width = p[1]->x() - p[0]->x();
        const double height = p[3]->y() - p[0]->y();
        lastRegion = QRectF(
            p[0]->x() * s + pictureFrame.x(), p[0]->y() * s + pictureFrame.y(), width * s, height * s);
        layout.regions.append(lastRegion);
    }
    for (const TargetGradedAnswerV1Ptr &answer : data->gradedAnswers()) {
        if (!answer)
            continue;
        for (const TargetGradedAnswerPointV1Ptr &point : answer->answerLocations()) {
            if (!point)
                continue;
            // The graded flag belongs to the answer and the correct flag to the point; a point's
            // correct flag counts only once its answer is graded.
            const TWTargetAnswerDot::Type type = !answer->answerGraded() ? TWTargetAnswerDot::NotGraded
                : point->answerCorrect()                                 ? TWTargetAnswerDot::Correct
                                                                         : TWTargetAnswerDot::Incorrect;
            // Half the dot size is taken off so that the dot's centre sits on the point: in the
            // 400 x 300 frame at (10, 20), point (0.5, 0.25) is at (210, 120) and its dot starts
            // at (202.5, 112.5).
            layout.dots.append(
                { QRectF(double(point->x()) * double(s) + pictureFrame.x() - kDotSize / 2,
                      double(point->y()) * double(s) + pictureFrame.y() - kDotSize / 2, kDotSize, kDotSize),
                    type });
        }
    }
    // The overlay covers the picture; what it leaves clear is measured from the picture's corner.
    const QRectF inPicture = lastRegion.intersected(pictureFrame);
    // Moves from picture-view to overlay coordinates: a region at (110, 120) in a frame at (10,
    // 20) becomes (100, 100). A region wholly outside the picture leaves the rectangle empty.
    if (!inPicture.isEmpty())
        layout.excludedRect = inPicture.translated(-pictureFrame.topLeft());
    return layout;
}

TWTargetResultsViewController::TWTargetResultsViewController(QWidget *parent)
    : QWidget(parent)
    , m_model(new TWTargetResultsViewModel(this))
{
    qCDebug(lcKeloResults) << "target results view made" << this;
    // Observed from construction on, so the flag can change before the views exist; the handlers
    // touch nothing but m_isTracking.
    m_trackingObservation
        = observe(m_model, u"isGradeTargetTrackingRegionEnabled"_s, [this](const KeyValueChange &change) {
              if (change.newValue.toBool())
                  setupTrackingArea();
              else
                  removeTrackingArea();
          });
}

TWTargetResultsViewController::~TWTargetResultsViewController()
{
    // The model is a child object, deleted later by the base class destructor, so it can still be
    // used here.
    cleanup();
    qCDebug(lcKeloResults) << "target results view released" << this;
}

TWResultsWindowController *TWTargetResultsViewController::parentController() const
{
    return m_parentController;
}

void TWTargetResultsViewController::setParentController(TWResultsWindowController *controller)
{
    m_parentController = controller;
}

void TWTargetResultsViewController::loadView()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_backgroundView = new QWidget(this);
    m_backgroundView->setObjectName(u"targetBackground"_s);
    m_backgroundView->setAttribute(Qt::WA_StyledBackground);
    m_backgroundView->setStyleSheet(
        u"#targetBackground { background: #999999; border: 2px solid rgba(153,153,153,191); border-radius: 4px; }"_s);

    m_imageView = new TWImageView(this);
    m_imageView->setAttribute(Qt::WA_Hover);
    m_imageView->installEventFilter(this);
    // Siblings stack in the order they are made: the veil lies lowest, then the regions, the dots
    // and the grading prompt. Changing this order would change what covers what.
    m_gradedOverlayView = new TWTargetGradedOverlayView(m_imageView);
    m_correctRegionView = new QWidget(m_imageView);
    m_correctRegionView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_answerDotsView = new QWidget(m_imageView);
    m_answerDotsView->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Shown while the pointer is over a stopped question's picture.
    m_gradeResponsesView = new QWidget(m_imageView);
    // The style sheet selects by this name, which keeps the border off the child widgets.
    m_gradeResponsesView->setObjectName(u"gradeResponses"_s);
    m_gradeResponsesView->setAttribute(Qt::WA_StyledBackground);
    m_gradeResponsesView->setStyleSheet(
        u"#gradeResponses { background: transparent; border: 3px solid white; border-radius: 8px; }"_s);
    m_gradedResponsesClickableView = new TWClickableView(m_gradeResponsesView);
    m_gradedResponsesClickableView->setObjectName(u"gradeClickable"_s);
    m_gradedResponsesClickableView->setAttribute(Qt::WA_StyledBackground);
    m_gradedResponsesClickableView->setStyleSheet(
        u"#gradeClickable { background: rgba(153,153,153,191); border: none; border-radius: 4px; }"_s);
    m_gradedResponsesClickableView->setCursor(Qt::PointingHandCursor);
    m_gradedResponsesClickableView->setDelegate(this);
    auto *label = new TWLabel(tr("Grade Responses"), m_gradedResponsesClickableView);
    label->setAlignment(Qt::AlignCenter);
    // Lets a press on the words through to the clickable view beneath, which reports it to its
    // delegate.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(u"color: white; font-weight: bold;"_s);
    auto *labelLayout = new QVBoxLayout(m_gradedResponsesClickableView);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(label);
    // Takes the present state first; the observation below then follows the changes.
    m_gradeResponsesView->setVisible(!m_model->isGradeResponsesViewHidden());
    m_gradeViewObservation
        = observe(m_model, u"isGradeResponsesViewHidden"_s, [this](const KeyValueChange &change) {
              m_gradeResponsesView->setVisible(!change.newValue.toBool());
          });
    connect(m_model, &TWTargetResultsViewModel::imageChanged, this, [this] {
        m_imageView->setImage(m_model->image());
        setupTargetObjects();
    });
    // The model tells only of a different picture: one it holds already is shown now.
    m_imageView->setImage(m_model->image());

    layoutViews();
    if (m_model->isGradeTargetTrackingRegionEnabled())
        setupTrackingArea();
}

// Children of the picture view are placed in its own coordinates, hence the origin at (0, 0). A
// 404 x 304 widget gives a 400 x 300 picture view at (2, 2). Before loadView there are no views to
// place, and a resize may come that early.
void TWTargetResultsViewController::layoutViews()
{
    if (!m_loaded)
        return;
    m_backgroundView->setGeometry(rect());
    m_imageView->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    const QRect inside(QPoint(0, 0), m_imageView->size());
    m_correctRegionView->setGeometry(inside);
    m_answerDotsView->setGeometry(inside);
    m_gradeResponsesView->setGeometry(inside);
    QRect clickable(QPoint(0, 0), kClickableAreaSize);
    clickable.moveCenter(inside.center());
    m_gradedResponsesClickableView->setGeometry(clickable);
}

void TWTargetResultsViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture view must have its new size before the objects are laid out, as they are
    // measured from its image frame.
    layoutViews();
    setupTargetObjects();
}

// Neither the constructor nor loadView calls this. A results model or parent still null at the
// call gets no observer, and setting it later does not add one.
void TWTargetResultsViewController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (TWResultsViewModel *results = m_model->resultsModel()) {
        center.addObserver(this, QString::fromLatin1(kUpdateTargetResultsNotification), results,
            [this](const Notification &) {
                // The picture must be in place before the objects are laid on it.
                m_model->updateTargetResults();
                setupTargetObjects();
            });
    }
    if (m_parentController) {
        for (const char *name :
            { kResultsWindowDidResizeNotification, kResultsWindowDidChangeScreenNotification })
            center.addObserver(this, QString::fromLatin1(name), m_parentController.data(),
                [this](const Notification &) { setupTargetObjects(); });
    }
}

void TWTargetResultsViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWTargetResultsViewController::cleanup()
{
    // Callbacks are cut before the model is cleaned up, so that property changes made during its
    // cleanup do not reach the views through these observations.
    removeObservers();
    m_trackingObservation.unobserve();
    m_gradeViewObservation.unobserve();
    m_model->cleanup();
    m_parentController = nullptr;
}

void TWTargetResultsViewController::setupTargetObjects()
{
    // Without a picture there is no frame to measure against; objects already laid out are left as
    // they are.
    if (!m_loaded || m_imageView->image().isNull())
        return;
    const QRectF frame = m_imageView->imageFrame();
    // Stays null without a session, for an index out of range or for a null question; the empty
    // layout that follows clears the regions and dots.
    TargetDataV1Ptr data;
    if (TWResultsViewModel *results = m_model->resultsModel(); results && results->pollingSessionModel()) {
        const auto questions = results->pollingSessionModel()->sortedQuestions();
        const qint64 index = results->selectedQuestionIndex();
        if (index >= 0 && index < qint64(questions.size()) && questions[std::size_t(index)])
            data = TargetResponsesAdapter(
                questions[std::size_t(index)], results->pollingSessionModel()->scoreSettings())
                       .targetData();
    }
    const Layout layout = layoutFor(data, frame);

    qDeleteAll(m_correctRegionViews);
    m_correctRegionViews.clear();
    for (const QRectF &region : layout.regions) {
        auto *view = new TWTargetGradedRegionView(region, m_correctRegionView);
        // A child added to a parent that is already visible stays hidden until it is shown.
        view->show();
        m_correctRegionViews.append(view);
    }
    // Every push of a running question lays the dots out again: the dots on the picture are kept,
    // moved or recoloured where they changed, and only the difference is added or removed.
    while (m_answerDots.size() > layout.dots.size())
        delete m_answerDots.takeLast();
    // Dots are matched by position in the list, not by answer. With 3 on the picture and 5 in the
    // layout, 0 to 2 are updated and 3 and 4 are made; the loop above has already removed any
    // surplus.
    for (qsizetype i = 0; i < layout.dots.size(); ++i) {
        const auto &[dotFrame, type] = layout.dots.at(i);
        if (i < m_answerDots.size()) {
            m_answerDots.at(i)->setFrame(dotFrame, type);
            continue;
        }
        auto *dot = new TWTargetAnswerDot(dotFrame, type, m_answerDotsView);
        dot->show();
        m_answerDots.append(dot);
    }
    // Widget geometry takes whole pixels: the frame is rounded outwards so that the veil leaves no
    // uncovered edge.
    m_gradedOverlayView->setGeometry(frame.toAlignedRect());
    m_gradedOverlayView->setExcludedRect(layout.excludedRect);
    m_gradeResponsesView->raise();
}

// Sets a flag only, so repeated calls do no harm; the event filter itself is installed once, in
// loadView.
void TWTargetResultsViewController::setupTrackingArea()
{
    m_isTracking = true;
}

void TWTargetResultsViewController::removeTrackingArea()
{
    m_isTracking = false;
}

bool TWTargetResultsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_imageView && m_isTracking) {
        // The prompt is a child of the picture view, so moving the pointer onto it does not count
        // as leaving the picture.
        if (event->type() == QEvent::Enter)
            mouseEntered();
        else if (event->type() == QEvent::Leave)
            mouseExited();
    }
    // The event is watched, not consumed: the base class returns false and the picture view still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

void TWTargetResultsViewController::mouseEntered()
{
    qCDebug(lcKeloResults) << "mouseEntered";
    if (m_parentController)
        m_parentController->makeWindowKey();
    // Checked because this method is public and may run before loadView has made the view.
    if (m_backgroundView)
        m_backgroundView->hide();
    // The prompt is not shown directly: the model's property changes and m_gradeViewObservation
    // updates the view.
    m_model->setIsGradeResponsesViewHidden(false);
}

void TWTargetResultsViewController::mouseExited()
{
    qCDebug(lcKeloResults) << "mouseExited";
    if (m_backgroundView)
        m_backgroundView->show();
    m_model->setIsGradeResponsesViewHidden(true);
}

void TWTargetResultsViewController::clickableView(TWClickableView *, QMouseEvent *)
{
    qCDebug(lcKeloResults) << "mouse down in clickable view";
    TWResultsViewModel *results = m_model->resultsModel();
    if (!m_parentController || !results)
        return;
    // Grading turns the table's one row into two (or back), under the points fields: the entry open in one
    // is taken or asked about first, as any other move of the window.
    const QPointer<TWTargetResultsViewController> alive(this);
    // The order of the tests matters: mayLeave may put up a question, during which this object can
    // be destroyed, so alive is tested before the member m_parentController is read. The parent is
    // tested again because it may have gone meanwhile.
    if (!TWUnsavedTextRegistry::mayLeave(window()) || !alive || !m_parentController)
        return;
    // The question is read after mayLeave has returned, so the one sent is the one selected at
    // that moment.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kIsTargetGradingModeEnabledNotification),
        m_parentController.data(),
        { { QString::fromLatin1(kIsEnabledKey), true },
            { QString::fromLatin1(kGradedQuestionKey), QVariant::fromValue(results->selectedQuestion()) } });
}
