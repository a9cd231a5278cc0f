/*
 * Holds the working copy of a question's target data and turns drags into its correct region.
 * Drawing, moving and resizing each compute four corner points and pass them to
 * updateTargetDataCorrectLocationsWithCoordinates, which replaces the region, updates the overlay
 * flag and regrades the answers. Moving and resizing apply the whole travel to the data from
 * mouse-down, so rounding does not build up over the steps. Saving sends the region to the
 * service, and gradeDidFinish then either hands the record to the question and ends grading mode
 * or shows an error. The question must be set before the session, because setPollingSessionModel
 * reads it.
 */
#include "results/grading/TWTargetGradingViewModel.h"

#include "results/ResultsLog.h"

#include "frame/TWReachability.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "records/GeometryV1.h"
#include "records/TargetGradeLocationV1.h"
#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"
#include "records/TargetGradedRequestV1.h"
#include "records/TargetGradedResponseV1.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "widgets/TWWindowControllerBase.h"

#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include <algorithm>

namespace {

PointV1Ptr pointAt(double x, double y)
{
    return PointV1::pointWithX(x, y);
}

// Builds a new point instead of changing the given one, so the mouse-down record stays as it was
// for the next drag step.
PointV1Ptr moved(const PointV1Ptr &point, double dx, double dy)
{
    return pointAt(double(point->x()) + dx, double(point->y()) + dy);
}

// The four points of the region's first location as they were, a missing point reading as (0, 0).
TargetCorners firstCorners(const TargetDataV1Ptr &data)
{
    TargetCorners corners(4);
    const std::vector<PointV1Ptr> *points = nullptr;
    if (data && !data->correctLocations().empty() && data->correctLocations().front()
        && data->correctLocations().front()->geometry())
        points = &data->correctLocations().front()->geometry()->coordinates();
    // The result has four non-null points whatever the record holds, so callers index and
    // dereference them without checks.
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = points && i < points->size() && (*points)[i] ? (*points)[i] : pointAt(0, 0);
    return corners;
}

} // namespace

TWTargetGradingViewModel::TWTargetGradingViewModel(QObject *parent)
    : QObject(parent)
{
    qCDebug(lcKeloResults) << "target grading model made" << this;
}

TWTargetGradingViewModel::~TWTargetGradingViewModel()
{
    qCDebug(lcKeloResults) << "target grading model released" << this;
    cleanup();
}

void TWTargetGradingViewModel::setPollingSessionModel(const TWResultsSessionSourcePtr &model)
{
    m_pollingSessionModel = model;
    const uint64_t number = m_currentQuestion ? m_currentQuestion->questionNumber() : 0;
    m_windowTitle = QString::fromLatin1(kTargetGradingWindowTitleFormat).arg(qulonglong(number));
    emit windowTitleChanged();
    const TargetDataV1Ptr original = m_currentQuestion ? m_currentQuestion->targetData() : nullptr;
    // The copy keeps the drawn region apart from the question until a save succeeds. Without
    // target data an empty record is used, since the other methods dereference m_targetData
    // unchecked.
    m_targetData = original ? original->copy() : TargetDataV1::targetData();
    setIsTargetGradedOverlayHidden(m_targetData->correctLocations().empty());
    emit targetDataChanged();
}

void TWTargetGradingViewModel::setIsMarqueeSelectionEnabled(bool enabled)
{
    // An unchanged value stays silent. A real change also sets the button state, 1 for on and 0
    // for off, which the window's button follows.
    if (m_isMarqueeSelectionEnabled == enabled)
        return;
    m_isMarqueeSelectionEnabled = enabled;
    emit isMarqueeSelectionEnabledChanged();
    setMarqueeSelectionToggleButtonState(enabled ? 1 : 0);
}

void TWTargetGradingViewModel::setMarqueeSelectionToggleButtonState(qint64 state)
{
    if (m_marqueeSelectionToggleButtonState == state)
        return;
    m_marqueeSelectionToggleButtonState = state;
    emit marqueeSelectionToggleButtonStateChanged();
}

void TWTargetGradingViewModel::setNetworkRequestCount(qint64 count)
{
    // Requests are counted, not flagged: with two running, the first to finish brings 2 down to 1
    // and the indicator stays. Only 0 hides it.
    m_networkRequestCount = std::max<qint64>(0, count);
    emit networkRequestCountChanged();
    setIsProgressIndicatorHidden(m_networkRequestCount == 0);
}

void TWTargetGradingViewModel::setIsTargetGradedOverlayHidden(bool hidden)
{
    m_isTargetGradedOverlayHidden = hidden;
    emit isTargetGradedOverlayHiddenChanged();
}

void TWTargetGradingViewModel::setIsProgressIndicatorHidden(bool hidden)
{
    // The two flags change one after the other, each announced as soon as it is set, so a slot run
    // directly by the first signal must not rely on the overlay flag yet.
    m_isProgressIndicatorHidden = hidden;
    emit isProgressIndicatorHiddenChanged();
    m_isBlockingOverlayHidden = hidden;
    emit isBlockingOverlayHiddenChanged();
}

std::optional<TargetCorners> TWTargetGradingViewModel::polygonCorners(const TargetDataV1Ptr &data)
{
    if (!data)
        return std::nullopt;
    // The first usable location wins, and an unusable one is skipped without ending the search.
    // The returned list shares its point objects with the record.
    for (const TargetGradeLocationV1Ptr &location : data->correctLocations()) {
        const GeometryV1Ptr geometry = location ? location->geometry() : nullptr;
        if (!geometry || geometry->className() != QLatin1String(kPolygonClassName)
            || geometry->coordinates().size() != 4)
            continue;
        const TargetCorners &points = geometry->coordinates();
        if (std::any_of(points.begin(), points.end(), [](const PointV1Ptr &p) { return !p; }))
            continue;
        return points;
    }
    return std::nullopt;
}

QRectF TWTargetGradingViewModel::updateCorrectLocations(const QSizeF &canvasSize, const QPointF &initialPoint,
    const QPointF &currentPoint, double xNormalizer, double yNormalizer)
{
    const double w = canvasSize.width();
    const double h = canvasSize.height();
    // Only the moving end is kept inside the picture; the press was on it.
    const double cx = std::clamp(currentPoint.x(), 0.0, std::max(0.0, w));
    const double cy = std::clamp(currentPoint.y(), 0.0, std::max(0.0, h));
    const double ix = initialPoint.x();
    const double iy = initialPoint.y();
    // Compared after clamping, so a drag that leaves through the edge it started on also counts as
    // empty: from x 0 to x -30, cx is 0 and equals ix.
    if (cx == ix || cy == iy || w <= 0 || h <= 0) {
        // A line or a point encloses nothing: no region, every answer ungraded.
        updateTargetDataCorrectLocationsWithCoordinates(std::nullopt);
        return QRectF();
    }
    const double left = std::min(ix, cx);
    const double right = std::max(ix, cx);
    const double bottom = std::min(iy, cy);
    const double top = std::max(iy, cy);
    // With a 400 by 200 canvas and normalizers 1 and 0.5, the point (100, 150) becomes x 100 / 400
    // * 1 = 0.25 and y (200 - 150) / 200 * 0.5 = 0.125, measured down from the top.
    const auto normalised
        = [&](double px, double py) { return pointAt(px / w * xNormalizer, (h - py) / h * yNormalizer); };
    // The order is the same whichever way the drag went, because regrading and drawing pick
    // corners by their position in the list.
    updateTargetDataCorrectLocationsWithCoordinates(TargetCorners {
        normalised(left, top), normalised(right, top), normalised(right, bottom), normalised(left, bottom) });
    // y grows upwards here, so the rectangle's y is its lower edge.
    return QRectF(left, bottom, right - left, top - bottom);
}

void TWTargetGradingViewModel::moveCorrectLocations(const QSizeF &pictureSize, const QSizeF &parentSize,
    const TargetDataV1Ptr &startData, const QRectF &startRect, const QPointF &initialPoint,
    const QPointF &currentPoint, double xNormalizer, double yNormalizer)
{
    const double W = pictureSize.width();
    const double H = pictureSize.height();
    if (W <= 0 || H <= 0)
        return;
    // Half the spare room lies on each side of the picture: an 800-wide picture in a 1000-wide
    // parent gives 100. A region starting at x 150 with a travel of -80 would reach 70, so dx
    // becomes 100 - 150 = -50.
    const double xPad = parentSize.width() != W ? (parentSize.width() - W) * 0.5 : 0.0;
    const double yPad = parentSize.height() != H ? (parentSize.height() - H) * 0.5 : 0.0;
    const double IX = startRect.x();
    const double IY = startRect.y();
    const double IW = startRect.width();
    const double IH = startRect.height();
    double dx = currentPoint.x() - initialPoint.x();
    // The mouse's y grows upwards and the region's downwards, so the difference is taken the other
    // way round from dx: a positive dy moves the region down.
    double dy = initialPoint.y() - currentPoint.y();
    if (IX + dx < xPad)
        dx = xPad - IX;
    if (IX + IW + dx > xPad + W)
        dx = xPad + W - IW - IX;
    // The region rectangle sits 10 points above the picture's own coordinates (its container's
    // origin lies 10 points lower), hence the offset on both vertical bounds.
    if (yPad - dy >= IY)
        dy = yPad - IY - 10;
    if (IY + IH + dy > yPad + H)
        dy = yPad + H - IH - IY - 10;
    // Travel in points becomes normalised travel: -50 on an 800-wide picture with normalizer 1 is
    // -0.0625. All four corners get the same shift, which keeps the region's size.
    const double ndx = dx / W * xNormalizer;
    const double ndy = dy / H * yNormalizer;
    const TargetCorners c = firstCorners(startData);
    updateTargetDataCorrectLocationsWithCoordinates(TargetCorners {
        moved(c[0], ndx, ndy), moved(c[1], ndx, ndy), moved(c[2], ndx, ndy), moved(c[3], ndx, ndy) });
}

void TWTargetGradingViewModel::resizeCorrectLocations(const QSizeF &pictureSize,
    const TargetDataV1Ptr &startData, qint64 adornerIndex, const QSizeF &startRegionSize, bool isFlipped,
    const QPointF &initialPoint, const QPointF &currentPoint, const QPointF &initialPointInsideAdorner,
    double xNormalizer, double yNormalizer)
{
    const double W = pictureSize.width();
    const double H = pictureSize.height();
    if (!KELO_SOFT_ASSERT(lcKeloResults(), adornerIndex >= 1 && adornerIndex <= 4) || W <= 0 || H <= 0)
        return;
    // A flipped handle measures downwards, so it stands for the corner mirrored top to bottom.
    const qint64 index = isFlipped ? 5 - adornerIndex : adornerIndex;
    const double ax = initialPointInsideAdorner.x();
    const double ay = initialPointInsideAdorner.y();
    double dx = currentPoint.x() - initialPoint.x();
    // The region's corner lies at the handle's centre, 5 points in. A press at x 103 that is 8
    // inside the handle puts the centre at 100; once the mouse is beyond the left edge, dx is 8 -
    // 103 - 5 = -100 and the corner lands on 0.
    if (currentPoint.x() < 0)
        dx = ax - initialPoint.x() - 5;
    if (currentPoint.x() > W)
        dx = W - initialPoint.x() + ax - 5;
    double dy = initialPoint.y() - currentPoint.y();
    // ay counts down from the handle's top, so the centre stands at initial y - 5 + ay above the
    // picture's bottom. Taking H off that gives the travel to the upper edge; as it stands it is
    // the travel to the lower one.
    if (currentPoint.y() > H)
        dy = initialPoint.y() - H - 5 + ay;
    if (currentPoint.y() < 0)
        dy = initialPoint.y() - 5 + ay;
    const double ndx = dx / W * xNormalizer;
    const double ndy = dy / H * yNormalizer;

    const TargetCorners c = firstCorners(startData);
    TargetCorners q;
    // The grabbed corner takes both shifts, the opposite one none, and each neighbour just the
    // shift that keeps the sides straight. For index 1, corner 0 moves both ways, corner 1
    // vertically and corner 3 horizontally.
    switch (index) {
    case 1:
        q = { moved(c[0], ndx, ndy), moved(c[1], 0, ndy), moved(c[2], 0, 0), moved(c[3], ndx, 0) };
        break;
    case 2:
        q = { moved(c[0], 0, ndy), moved(c[1], ndx, ndy), moved(c[2], ndx, 0), moved(c[3], 0, 0) };
        break;
    case 3:
        q = { moved(c[0], 0, 0), moved(c[1], ndx, 0), moved(c[2], ndx, ndy), moved(c[3], 0, ndy) };
        break;
    default:
        q = { moved(c[0], ndx, 0), moved(c[1], 0, 0), moved(c[2], 0, ndy), moved(c[3], ndx, ndy) };
        break;
    }

    // The raw mouse travel tells whether the corner passed the opposite edge.
    const double up = currentPoint.y() - initialPoint.y();
    const double right = currentPoint.x() - initialPoint.x();
    // Indexes 3 and 4 are the bottom corners and cross the top edge by travelling up further than
    // the start height; 1 and 2 cross the bottom edge by travelling down. With a region 80 high,
    // index 4 crosses at 90 up but not at 70.
    const bool vertical = ((index == 3 || index == 4) && up > startRegionSize.height())
        || ((index == 1 || index == 2) && -up > startRegionSize.height());
    const bool horizontal = ((index == 1 || index == 4) && right > startRegionSize.width())
        || ((index == 2 || index == 3) && -right > startRegionSize.width());
    // Reordering puts the left-top point first again. Otherwise setupTargetObjects would get a
    // negative width or height, and the range tests in regrading would match no answer.
    if (horizontal && vertical)
        q = { q[2], q[3], q[0], q[1] };
    else if (horizontal)
        q = { q[1], q[0], q[3], q[2] };
    else if (vertical)
        q = { q[3], q[2], q[1], q[0] };
    updateTargetDataCorrectLocationsWithCoordinates(q);
}

void TWTargetGradingViewModel::updateTargetDataCorrectLocationsWithCoordinates(
    const std::optional<TargetCorners> &coordinates)
{
    // The whole list is replaced, so after an edit there is at most one location, even if the
    // loaded record held several.
    if (coordinates) {
        GeometryV1Ptr geometry = GeometryV1::geometry();
        geometry->setClassName(QString::fromLatin1(kPolygonClassName));
        geometry->setCoordinates(*coordinates);
        TargetGradeLocationV1Ptr location = TargetGradeLocationV1::targetGradeLocation();
        location->setGeometry(geometry);
        m_targetData->setCorrectLocations({ location });
    } else {
        m_targetData->setCorrectLocations({});
    }
    // Set before regrading, because regrading emits targetDataChanged and listeners should find
    // the flag and the region in step.
    setIsTargetGradedOverlayHidden(m_targetData->correctLocations().empty());
    updateAnswerDotsGradedState();
}

void TWTargetGradingViewModel::updateAnswerDotsGradedState()
{
    const bool hasRegion = !m_targetData->correctLocations().empty();
    const TargetCorners c = firstCorners(m_targetData);
    for (const TargetGradedAnswerV1Ptr &answer : m_targetData->gradedAnswers()) {
        if (!answer)
            continue;
        // Without a region an answer is only marked ungraded; its points keep their last correct
        // flags.
        answer->setAnswerGraded(hasRegion);
        if (!hasRegion)
            continue;
        for (const TargetGradedAnswerPointV1Ptr &point : answer->answerLocations()) {
            if (!point)
                continue;
            const double x = point->x();
            const double y = point->y();
            // The region is upright, so two x values and two y values decide. Edges count as
            // inside: with x running from 0.25 to 0.5, an answer at exactly 0.25 passes.
            point->setAnswerCorrect(c[3]->x() <= x && x <= c[1]->x() && c[0]->y() <= y && y <= c[2]->y());
        }
    }
    emit targetDataChanged();
}

void TWTargetGradingViewModel::gradeTargetQuestion()
{
    const TargetGradedRequestV1Ptr request
        = TargetGradedRequestV1::targetGradedRequestFromTargetGradeLocations(
            m_targetData->correctLocations());
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = m_restApi;
    setNetworkRequestCount(m_networkRequestCount + 1);
    // What goes out is what the question keeps when the service takes it.
    const TargetDataV1Ptr saved = m_targetData;
    const FacilitatorCredentialedRestApi::RecordHandler<TargetGradedResponseV1> done
        = MainQueue::bound(this, [this, saved](const TargetGradedResponseV1Ptr &, const VantryError &error) {
              gradeDidFinish(saved, error);
          });
    // A missing service is reported through the same handler as a real reply, so the request count
    // raised above comes down again and the user sees the usual error.
    if (!api) {
        MainQueue::complete(done, TargetGradedResponseV1Ptr(),
            VantryError(QStringLiteral("kelo.results"), -1, QStringLiteral("No service")));
        return;
    }
    api->gradeTargetQuestionWithQuestion(m_currentQuestion, request, done);
}

void TWTargetGradingViewModel::gradeDidFinish(const TargetDataV1Ptr &saved, const VantryError &error)
{
    // Lowered first for success and failure alike, so this request no longer counts as running
    // when an error shows or grading ends.
    setNetworkRequestCount(m_networkRequestCount - 1);
    // A failure returns before the question is changed and without ending grading mode, so the
    // region is still there to be saved again.
    if (error) {
        KeloFennicHttpErrorPayload payload(error);
        payload.setLogInfo(QStringLiteral("%1 %2\n").arg(__LINE__).arg(QLatin1String("gradeTargetQuestion")));
        payload.setQuestionId(m_currentQuestion && m_currentQuestion->identifier()
                ? m_currentQuestion->identifier()->description()
                : QString::fromLatin1(KeloFennicPayloadIdentifiers::kMissing));
        KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
        const bool reachable
            = m_isNetworkReachable ? m_isNetworkReachable() : TWReachability::sharedInstance().isReachable();
        TWWindowControllerBase::showErrorWithMessage(
            QString::fromLatin1(reachable ? kFailedToSaveTargetRegionMessage : kInternetOfflineMessage));
        return;
    }
    // The question is updated before the post, because the notification carries it to the
    // observers.
    if (m_currentQuestion)
        m_currentQuestion->setTargetData(saved);
    postGradingModeDisabled();
}

void TWTargetGradingViewModel::postGradingModeDisabled()
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kIsTargetGradingModeEnabledNotification),
        m_parentController,
        { { QString::fromLatin1(kIsEnabledKey), false },
            { QString::fromLatin1(kGradedQuestionKey), QVariant::fromValue(m_currentQuestion) } });
}

void TWTargetGradingViewModel::cleanup()
{
    // Runs from the window controller's cleanup and again from the destructor, so everything here
    // must bear repeating. The working copy is kept.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_pollingSessionModel = nullptr;
}
