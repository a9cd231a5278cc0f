#pragma once
// A target question's picture in a results window: one dot per answer point (blue ungraded, green
// correct, red incorrect), the correct region as a running marquee, and a dark veil outside it. Once
// the question has been stopped, pointing at the picture offers grading, and a click there asks the
// windows collection (by "isTargetGradingModeEnabled", the results window as sender) to open the
// target-grading window for the question. Rebuilds on "updateTargetResults" of its results model and
// when its results window resizes or changes screen.

#include "results/target/TWTargetAnswerDot.h"
#include "results/target/TWTargetResultsViewModel.h"

#include "records/TargetDataV1.h"
#include "widgets/TWClickableView.h"

#include "observation/Observation.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class TWImageView;
class TWResultsWindowController;
class TWTargetGradedOverlayView;
class TWTargetGradedRegionView;

class TWTargetResultsViewController : public QWidget, public TWClickableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kDotSize = 15;

    // Where everything goes on a picture whose scaled frame in the picture view is pictureFrame: the
    // regions and dots in picture-view coordinates, and the part of the overlay (which covers
    // pictureFrame) left clear, empty when there is no region.
    struct Layout {
        QList<QRectF> regions;
        QList<QPair<QRectF, TWTargetAnswerDot::Type>> dots;
        QRectF excludedRect;
    };
    static Layout layoutFor(const TargetDataV1Ptr &data, const QRectF &pictureFrame);

    explicit TWTargetResultsViewController(QWidget *parent = nullptr);
    ~TWTargetResultsViewController() override;

    TWTargetResultsViewModel *model() const { return m_model; }
    TWResultsWindowController *parentController() const;
    void setParentController(TWResultsWindowController *controller);

    // Builds the views; the model's results model and the parent are set first.
    void loadView();
    void createObservers();
    void removeObservers();
    // Safe twice.
    void cleanup();

    void setupTargetObjects();
    bool hasTrackingArea() const { return m_isTracking; }
    void setupTrackingArea();
    void removeTrackingArea();
    void mouseEntered();
    void mouseExited();
    void clickableView(TWClickableView *view, QMouseEvent *mouseDownEvent) override;

    TWImageView *imageView() const { return m_imageView; }
    QWidget *backgroundView() const { return m_backgroundView; }
    QWidget *gradeResponsesView() const { return m_gradeResponsesView; }
    TWClickableView *gradedResponsesClickableView() const { return m_gradedResponsesClickableView; }
    const QList<TWTargetGradedRegionView *> &correctRegionViews() const { return m_correctRegionViews; }
    const QList<TWTargetAnswerDot *> &answerDots() const { return m_answerDots; }
    TWTargetGradedOverlayView *gradedOverlayView() const { return m_gradedOverlayView; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();

    TWTargetResultsViewModel *m_model;
    QPointer<TWResultsWindowController> m_parentController;
    QWidget *m_backgroundView = nullptr;
    TWImageView *m_imageView = nullptr;
    QWidget *m_correctRegionView = nullptr;
    QWidget *m_answerDotsView = nullptr;
    TWTargetGradedOverlayView *m_gradedOverlayView = nullptr;
    QWidget *m_gradeResponsesView = nullptr;
    TWClickableView *m_gradedResponsesClickableView = nullptr;
    QList<TWTargetGradedRegionView *> m_correctRegionViews;
    QList<TWTargetAnswerDot *> m_answerDots;
    bool m_isTracking = false;
    bool m_loaded = false;
    Observation m_trackingObservation;
    Observation m_gradeViewObservation;
};
