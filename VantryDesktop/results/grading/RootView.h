#pragma once
// The target-grading window's content view: while a drag runs it shows the drag's cursor over the
// whole window (a crosshair while drawing, a closed hand while moving, an arrow while resizing).

#include <QPointer>
#include <QWidget>

class TWTargetGradingWindowController;

class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(QWidget *parent = nullptr);
    ~RootView() override;

    TWTargetGradingWindowController *gradingParent() const { return m_gradingParent; }
    void setGradingParent(TWTargetGradingWindowController *parent) { m_gradingParent = parent; }

    // Chooses the cursor from the drags now running.
    void resetCursorRects();

private:
    QPointer<TWTargetGradingWindowController> m_gradingParent;
};
