/*
 * Picks one cursor for the whole content view from the running drags; without a controller the
 * cursor is left as it is.
 */
#include "results/grading/RootView.h"

#include "results/ResultsLog.h"
#include "results/grading/CornerAdorner.h"
#include "results/grading/CorrectRegionRectView.h"
#include "results/grading/ImageFrameView.h"
#include "results/grading/TWTargetGradingWindowController.h"

RootView::RootView(QWidget *parent)
    : QWidget(parent)
{
    qCDebug(lcKeloResults, "%d %s %s made", __LINE__, __FILE__, Q_FUNC_INFO);
}

RootView::~RootView()
{
    qCDebug(lcKeloResults, "%d %s %s released", __LINE__, __FILE__, Q_FUNC_INFO);
}

void RootView::resetCursorRects()
{
    if (!m_gradingParent)
        return;
    // The arrow stands unless a drawing or moving drag runs, so a corner handle's drag shows it
    // too.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_gradingParent->imageFrameView()->isDragging())
        shape = Qt::CrossCursor;
    else if (m_gradingParent->correctRegionRectView()->isDragging())
        shape = Qt::ClosedHandCursor;
    setCursor(shape);
}
