#pragma once
// The target-grading window: one target question's picture with every answer point, on which the
// instructor draws, moves and resizes the rectangular correct region and saves it. The results windows
// collection makes it, sets the model's question, parent window and session in that order, hands it
// the picture, shows it, and on "isTargetGradingModeEnabled" NO cleans it up and closes it.
//
// Region rectangle convention: with the picture's frame (fx, fy, fw, fh) in the picture view, s the
// larger of fw and fh and the region's points c0..c3, correctRegionRect = (c0.x * s + fx,
// c0.y * s + fy - 10, (c1.x - c0.x) * s, (c3.y - c0.y) * s), y downwards, in the region container,
// whose origin lies 10 points below the picture view's.

#include "results/grading/TWTargetGradingViewModel.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>

class CornerAdorner;
class CorrectRegionRectView;
class ImageFrameView;
class QPushButton;
#include <QScreen>
class RootView;
class TWImageView;
class TWProgressIndicatorView;
class TWTargetAnswerDot;
class TWTargetGradedOverlayView;
class TWTargetGradedRegionView;
class TWToolbarButtons;

inline constexpr char kTargetGradingSaveTitle[] = "Save";
inline constexpr char kTargetGradingCancelTitle[] = "Cancel";

class TWTargetGradingWindowController : public QObject {
    Q_OBJECT
public:
    enum CursorType { CrosshairCursor = 0, ClosedHandCursor = 1, ArrowCursor = -1 };

    explicit TWTargetGradingWindowController(QObject *parent = nullptr);
    ~TWTargetGradingWindowController() override;

    TWTargetGradingViewModel *model() const { return m_model.get(); }
    QWidget *window() const { return m_window; }
    // The question's picture; set before the window loads, since the canvas reads its scale then.
    void setPicture(const QImage &picture);
    // The screen the window opens centred on (the primary one unless set).
    void setTargetGradingParentScreen(QScreen *screen) { m_parentScreen = screen; }

    // Builds and places everything once the model is set; showWindow() runs it the first time.
    void windowDidLoad();
    void showWindow();
    void createObservers();
    void removeObservers();
    // Safe to run twice.
    void cleanup();

    void save();
    void cancel();
    void rectangularMarqueeButton();
    void updateTargetResults();
    // Rebuilds region views, region rectangle and answer dots from the model's target data.
    void setupTargetObjects();
    void updateCornerAdornersHiddenState(bool hidden);
    // Places the handles for the region rectangle r in a container of parentSize.
    void updateCornerAdornersFrames(const QRectF &r, const QSizeF &parentSize);
    // The handles for the current region and picture view.
    void placeCornerAdorners();
    void setCursorWithType(int type);
    void windowDidResize();

    QRectF correctRegionRect() const { return m_correctRegionRect; }
    TWImageView *imageView() const { return m_imageView; }
    ImageFrameView *imageFrameView() const { return m_imageFrameView; }
    RootView *rootView() const { return m_rootView; }
    QWidget *correctRegionView() const { return m_correctRegionView; }
    CorrectRegionRectView *correctRegionRectView() const { return m_correctRegionRectView; }
    const std::array<CornerAdorner *, 4> &cornerAdorners() const { return m_adorners; }
    const QList<TWTargetGradedRegionView *> &correctRegionViews() const { return m_correctRegionViews; }
    const QList<TWTargetAnswerDot *> &answerDots() const { return m_answerDots; }
    TWTargetGradedOverlayView *gradedOverlayView() const { return m_gradedOverlayView; }
    TWToolbarButtons *rectangularMarqueeButtonView() const { return m_rectangularMarqueeButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    TWProgressIndicatorView *progressIndicator() const { return m_progressIndicator; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void layoutWindow();
    // Where the region container's coordinates start in the root view.
    QPointF containerOrigin() const;
    void updateBusyState();

    std::unique_ptr<TWTargetGradingViewModel> m_model;
    QPointer<QWidget> m_window;
    QPointer<QScreen> m_parentScreen;
    RootView *m_rootView = nullptr;
    TWImageView *m_imageView = nullptr;
    TWTargetGradedOverlayView *m_gradedOverlayView = nullptr;
    QWidget *m_answerDotsView = nullptr;
    ImageFrameView *m_imageFrameView = nullptr;
    QWidget *m_correctRegionView = nullptr;
    CorrectRegionRectView *m_correctRegionRectView = nullptr;
    std::array<CornerAdorner *, 4> m_adorners {};
    QWidget *m_buttonBar = nullptr;
    TWToolbarButtons *m_rectangularMarqueeButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    TWProgressIndicatorView *m_progressIndicator = nullptr;
    QRectF m_correctRegionRect;
    QList<TWTargetGradedRegionView *> m_correctRegionViews;
    QList<TWTargetAnswerDot *> m_answerDots;
    bool m_loaded = false;
    QList<QMetaObject::Connection> m_connections;
};
