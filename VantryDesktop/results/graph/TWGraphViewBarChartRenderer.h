#pragma once
// Draws a graph view as a bar chart (grid, percentage labels, one bar per option with its count and label,
// the hovered bar's band, correct and incorrect colours) and finds the bar under the mouse. Remembers the
// height it drew last for each bar, so that every new animation grows the bars from where they stand.
//
// The chart is laid out in bottom-left coordinates, as a view that is not flipped draws: with W and H the
// view's size and n bars, the chart area's top is H - 60, a full bar is H - 90 high from the base line at
// 30, and bar i starts at 80 + i * (barW + 10) with barW = (W - 160 - 10 * (n - 1)) / n.

#include "results/graph/TWGraphViewRenderer.h"

#include <QList>
#include <QPixmap>

#include <memory>

class TWGraphViewBarChartRenderer : public TWGraphViewRenderer {
public:
    static std::unique_ptr<TWGraphViewBarChartRenderer> barChartRenderer();

    void graphView(TWGraphView *view, QPainter &painter, const QRectF &rect, double perc) override;
    void graphView(TWGraphView *view, const JsonListPtr &newData) override;
    void graphView(TWGraphView *view, const QPointF &point) override;
    void graphView(TWGraphView *view, const std::optional<QColor> &backgroundColor) override;

    // The fractions of the full bar height drawn last, by bar index; bars no longer shown keep theirs.
    const QList<float> &lastPercs() const { return m_lastPercs; }

    // The chart's geometry for a view of width W holding n bars.
    static float barWidth(qreal width, qsizetype barCount);
    static float barLeft(qsizetype index, float barWidth);

    QColor gridColor() const { return m_gridColor; }
    QColor gridLabelColor() const { return m_gridLabelColor; }
    QColor labelColor() const { return m_labelColor; }
    QColor barColor() const { return m_barColor; }
    QColor correctBarColor() const { return m_correctBarColor; }
    QColor incorrectBarColor() const { return m_incorrectBarColor; }
    QColor hoverColor() const { return m_hoverColor; }

private:
    // The dashed grid for a chart of the size, drawn at the first call for that size.
    const QPixmap &gridLayer(const QSizeF &size, qreal ratio);

    QList<float> m_lastPercs;
    std::optional<QList<float>> m_animateFromPercs;
    std::optional<QColor> m_backgroundColor;
    const QColor m_gridColor = QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.3f);
    const QColor m_gridLabelColor = QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.6f);
    const QColor m_labelColor = QColor::fromRgbF(0, 0, 0, 1);
    const QColor m_barColor = QColor(22, 139, 203);
    const QColor m_correctBarColor = QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1);
    const QColor m_incorrectBarColor = QColor::fromRgbF(0.8f, 0.067f, 0.0f, 1);
    const QColor m_hoverColor = QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1);
    QPixmap m_gridLayer;
    QSizeF m_gridLayerSize;
};
