#pragma once
// The state of one target-grading window: the question graded, a working copy of its target data,
// the one correct region the instructor draws on its picture, and whether each answer point lies in
// it. Turns the canvas's mouse geometry into the region's four corners and sends the region to the
// service. Owns no views. Main thread only.
//
// Geometry: canvas points have their origin at the picture's lower-left corner, y growing upwards;
// the region and the answer points live in the picture's normalised space (y downwards from the top
// edge, the longer side 0.0 to 1.0). A region's four points are left-top, right-top, right-bottom,
// left-bottom.

#include "results/window/TWResultsSessionSource.h"
#include "widgets/TWStrings.h"

#include "records/KeloQuestionV5.h"
#include "records/PointV1.h"
#include "records/TargetDataV1.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FacilitatorCredentialedRestApi;

// Posted with the results window that opened grading as object; the results windows collection
// leaves grading mode when "isEnabled" is NO.
inline constexpr char kIsTargetGradingModeEnabledNotification[] = "isTargetGradingModeEnabled";
inline constexpr char kIsEnabledKey[] = "isEnabled"; // bool
inline constexpr char kGradedQuestionKey[] = "question"; // KeloQuestionV5Ptr
inline constexpr char kTargetGradingWindowTitleFormat[] = "Question %1 - Grade Responses";
inline constexpr char kFailedToSaveTargetRegionMessage[] = "Failed to save Target question correct region.";
inline constexpr char kPolygonClassName[] = "KELO_Polygon";

using TargetCorners = std::vector<PointV1Ptr>;

class TWTargetGradingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMarqueeSelectionEnabled READ isMarqueeSelectionEnabled WRITE
            setIsMarqueeSelectionEnabled NOTIFY isMarqueeSelectionEnabledChanged)
    Q_PROPERTY(qint64 marqueeSelectionToggleButtonState READ marqueeSelectionToggleButtonState WRITE
            setMarqueeSelectionToggleButtonState NOTIFY marqueeSelectionToggleButtonStateChanged)
    Q_PROPERTY(qint64 networkRequestCount READ networkRequestCount WRITE setNetworkRequestCount NOTIFY
            networkRequestCountChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)
    Q_PROPERTY(bool isTargetGradedOverlayHidden READ isTargetGradedOverlayHidden WRITE
            setIsTargetGradedOverlayHidden NOTIFY isTargetGradedOverlayHiddenChanged)
    Q_PROPERTY(bool isProgressIndicatorHidden READ isProgressIndicatorHidden WRITE
            setIsProgressIndicatorHidden NOTIFY isProgressIndicatorHiddenChanged)
    Q_PROPERTY(
        bool isBlockingOverlayHidden READ isBlockingOverlayHidden NOTIFY isBlockingOverlayHiddenChanged)

public:
    explicit TWTargetGradingViewModel(QObject *parent = nullptr);
    ~TWTargetGradingViewModel() override;

    // The opener sets the question, then the parent window, then the session.
    KeloQuestionV5Ptr currentQuestionForTargetGrading() const { return m_currentQuestion; }
    void setCurrentQuestionForTargetGrading(const KeloQuestionV5Ptr &question)
    {
        m_currentQuestion = question;
    }
    QObject *parentController() const { return m_parentController; }
    void setParentController(QObject *controller) { m_parentController = controller; }
    TWResultsSessionSourcePtr pollingSessionModel() const { return m_pollingSessionModel; }
    // Takes the title and a working copy of the question's target data.
    void setPollingSessionModel(const TWResultsSessionSourcePtr &model);

    // The service the save goes to: the signed-in facade the opener was handed; without one a save fails.
    void setRestApi(const std::shared_ptr<FacilitatorCredentialedRestApi> &api) { m_restApi = api; }
    // Asked after a failed save to choose the offline message; the shared probe unless set.
    void setNetworkReachableCheck(std::function<bool()> check) { m_isNetworkReachable = std::move(check); }

    TargetDataV1Ptr targetData() const { return m_targetData; }
    void setTargetData(const TargetDataV1Ptr &data) { m_targetData = data; }
    bool isMarqueeSelectionEnabled() const { return m_isMarqueeSelectionEnabled; }
    void setIsMarqueeSelectionEnabled(bool enabled);
    qint64 marqueeSelectionToggleButtonState() const { return m_marqueeSelectionToggleButtonState; }
    void setMarqueeSelectionToggleButtonState(qint64 state);
    bool isCursorInsideCorrectRegionRect() const { return m_isCursorInsideCorrectRegionRect; }
    void setIsCursorInsideCorrectRegionRect(bool inside) { m_isCursorInsideCorrectRegionRect = inside; }
    bool isCursorInsideCornerAdorner() const { return m_isCursorInsideCornerAdorner; }
    void setIsCursorInsideCornerAdorner(bool inside) { m_isCursorInsideCornerAdorner = inside; }
    qint64 networkRequestCount() const { return m_networkRequestCount; }
    // A negative count is taken as 0.
    void setNetworkRequestCount(qint64 count);
    QString windowTitle() const { return m_windowTitle; }
    bool isTargetGradedOverlayHidden() const { return m_isTargetGradedOverlayHidden; }
    void setIsTargetGradedOverlayHidden(bool hidden);
    bool isGradeResponsesViewHidden() const { return m_isGradeResponsesViewHidden; }
    void setIsGradeResponsesViewHidden(bool hidden) { m_isGradeResponsesViewHidden = hidden; }
    bool isProgressIndicatorHidden() const { return m_isProgressIndicatorHidden; }
    // The blocking overlay follows the progress indicator.
    void setIsProgressIndicatorHidden(bool hidden);
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }

    // The region's four points when the target data holds a usable one: a "KELO_Polygon" of exactly
    // four points. Anything else draws nothing.
    static std::optional<TargetCorners> polygonCorners(const TargetDataV1Ptr &data);

    // Drawing: a new region from initial to current (clamped into the canvas of canvasSize); returns
    // it in canvas points. A drag without width or height is no region.
    QRectF updateCorrectLocations(const QSizeF &canvasSize, const QPointF &initialPoint,
        const QPointF &currentPoint, double xNormalizer, double yNormalizer);
    // Moving: the region as it was at mouse-down (startData, startRect in the window's region
    // convention, y downwards with its 10-point offset) travels with the mouse, kept inside the
    // picture of pictureSize letterboxed in a parent of parentSize.
    void moveCorrectLocations(const QSizeF &pictureSize, const QSizeF &parentSize,
        const TargetDataV1Ptr &startData, const QRectF &startRect, const QPointF &initialPoint,
        const QPointF &currentPoint, double xNormalizer, double yNormalizer);
    // Resizing by the handle of adornerIndex (1 to 4; a flipped handle's index is remapped first);
    // points relative to the picture's lower-left corner, pointInsideAdorner where the mouse took the
    // handle. Past the picture's edge the handle's centre stops on it; dragging a corner past the
    // opposite edge swaps the points so that point 0 stays the top-left one.
    void resizeCorrectLocations(const QSizeF &pictureSize, const TargetDataV1Ptr &startData,
        qint64 adornerIndex, const QSizeF &startRegionSize, bool isFlipped, const QPointF &initialPoint,
        const QPointF &currentPoint, const QPointF &initialPointInsideAdorner, double xNormalizer,
        double yNormalizer);

    // One new location of the four points, or none for no region; then every answer regraded.
    void updateTargetDataCorrectLocationsWithCoordinates(const std::optional<TargetCorners> &coordinates);
    void updateAnswerDotsGradedState();

    // Sends the region; on success the question takes the working copy and grading mode ends.
    void gradeTargetQuestion();
    // Posts that grading mode ends without saving.
    void postGradingModeDisabled();

    void cleanup();

signals:
    void isMarqueeSelectionEnabledChanged();
    void marqueeSelectionToggleButtonStateChanged();
    void networkRequestCountChanged();
    void windowTitleChanged();
    void isTargetGradedOverlayHiddenChanged();
    void isProgressIndicatorHiddenChanged();
    void isBlockingOverlayHiddenChanged();
    // The working copy's region or grades changed.
    void targetDataChanged();

private:
    void gradeDidFinish(const TargetDataV1Ptr &saved, const VantryError &error);

    TWResultsSessionSourcePtr m_pollingSessionModel;
    QPointer<QObject> m_parentController;
    KeloQuestionV5Ptr m_currentQuestion;
    TargetDataV1Ptr m_targetData = TargetDataV1::targetData();
    std::shared_ptr<FacilitatorCredentialedRestApi> m_restApi;
    std::function<bool()> m_isNetworkReachable;
    bool m_isMarqueeSelectionEnabled = false;
    qint64 m_marqueeSelectionToggleButtonState = 0;
    bool m_isCursorInsideCorrectRegionRect = false;
    bool m_isCursorInsideCornerAdorner = false;
    qint64 m_networkRequestCount = 0;
    QString m_windowTitle;
    bool m_isTargetGradedOverlayHidden = false;
    bool m_isGradeResponsesViewHidden = false;
    bool m_isProgressIndicatorHidden = true;
    bool m_isBlockingOverlayHidden = true;
};
