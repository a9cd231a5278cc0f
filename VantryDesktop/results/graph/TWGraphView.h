#pragma once
// The bar chart of the answers to one multiple-choice question: keeps the counts, labels, correct options,
// hovered bar and the progress of the grow animation, and leaves drawing and hit testing to its renderer.
// Bars grow over 0.8 s, timed by VantryDate::now(), whenever a new list of counts arrives.

#include "core/JsonValue.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

class TWGraphViewDelegate;
class TWGraphViewRenderer;

class TWGraphView : public QWidget {
    Q_OBJECT
    // Read by the end-to-end tests: a click grades a bar only once selection is allowed.
    Q_PROPERTY(bool allowSelection READ allowSelection)
public:
    // The length of the grow animation, in seconds.
    static constexpr double kAnimationInterval = 0.8;

    explicit TWGraphView(QWidget *parent = nullptr);
    ~TWGraphView() override;

    // One count per option, each read as a 32-bit integer. Handing over the list already held does
    // nothing; any other list (an equal one too) restarts the animation from the heights drawn last, so
    // callers pass a fresh list for every update.
    JsonListPtr data() const { return m_data; }
    void setData(const JsonListPtr &data);
    // One label per option; callers set at least as many as there are counts, before the counts.
    QStringList labels() const { return m_labels; }
    void setLabels(const QStringList &labels);
    TWGraphViewRenderer *renderer() const { return m_renderer.get(); }
    void setRenderer(std::unique_ptr<TWGraphViewRenderer> renderer);
    // Not owned; its owner clears it before it goes.
    TWGraphViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TWGraphViewDelegate *delegate) { m_delegate = delegate; }

    // Whether bars can be hovered and clicked; turning it off drops the hover.
    bool allowSelection() const { return m_allowSelection; }
    void setAllowSelection(bool allow);
    // The hovered bar, -1 for none. The pointing hand shows exactly while a bar is hovered.
    int hoverIndex() const { return m_hoverIndex; }
    void setHoverIndex(int index);

    // Options i and i + 32 share one mark. Marking does not redraw: pair it with setData() or follow it
    // with flushAnimation().
    void setCorrect(bool correct, int index);
    bool correctForIndex(int index) const;
    bool hasCorrect() const { return m_correct != 0; }

    // The animation's progress, 0 to 1, and whether it is running.
    double perc() const { return m_perc; }
    bool isAnimating() const { return m_timer.isActive(); }
    // Jumps to the end of the animation.
    void flushAnimation();
    // One animation step: the progress moves on by the time passed since the last step.
    void timerTick();

    // Hands a point in the view's own (Qt) coordinates to the renderer, flipped to bottom-left ones.
    void updateRendererWithMouseLocation(const QPointF &location);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    JsonListPtr m_data;
    QStringList m_labels;
    std::unique_ptr<TWGraphViewRenderer> m_renderer;
    bool m_allowSelection = false;
    int m_hoverIndex = -1;
    double m_lastTime = 0;
    double m_perc = 0;
    quint32 m_correct = 0;
    QTimer m_timer;
    int m_mouseDownIndex = -1;
    TWGraphViewDelegate *m_delegate = nullptr;
};
