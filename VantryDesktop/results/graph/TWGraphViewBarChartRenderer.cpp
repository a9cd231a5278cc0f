/*
 * Draws the bar chart and finds the bar under the mouse, both from the same barWidth() and
 * barLeft() so that hits match what is drawn. The graphView() overloads are told apart by their
 * arguments: new data, background colour, mouse point or a frame to paint. Each painted frame
 * records the bar heights it showed, and the new-data call turns them into the start of the next
 * animation. That call therefore has to come before the first frame with the new counts.
 */
#include "results/graph/TWGraphViewBarChartRenderer.h"

#include "results/ResultsLog.h"
#include "results/graph/TWGraphView.h"

#include "dispatch/SoftAssert.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The plot's frame: the grid runs from x = 63 to W - 63, the base line lies at y = 30, the chart area's
// top 60 below the view's top; bars start at x = 80 with gaps of 10 between them.
constexpr qreal kGridInset = 63;
constexpr qreal kBaseLine = 30;
constexpr qreal kTopMargin = 60;
constexpr qreal kPlotLeft = 80;
constexpr qreal kBarGap = 10;
constexpr qreal kTextHeight = 20;

// The view's bottom-left coordinates become Qt's within the drawn rectangle.
class FlippedCanvas {
public:
    explicit FlippedCanvas(const QRectF &bounds)
        : m_bounds(bounds)
    {
    }
    QRectF rect(qreal x, qreal y, qreal width, qreal height) const
    {
        // y names the rectangle's lower edge, while Qt wants the upper one, hence the extra
        // height: in a 390 high view, y = 30 with height 100 becomes Qt's y = 260.
        return QRectF(m_bounds.x() + x, m_bounds.bottom() - y - height, width, height);
    }
    QPointF point(qreal x, qreal y) const { return QPointF(m_bounds.x() + x, m_bounds.bottom() - y); }

private:
    const QRectF m_bounds;
};

QFont helvetica(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

std::unique_ptr<TWGraphViewBarChartRenderer> TWGraphViewBarChartRenderer::barChartRenderer()
{
    return std::make_unique<TWGraphViewBarChartRenderer>();
}

float TWGraphViewBarChartRenderer::barWidth(qreal width, qsizetype barCount)
{
    if (barCount <= 0)
        return 0;
    // The 34 is a margin of 17 on both sides between grid and bars, which is why bars start at 63
    // + 17 = 80. Width 500 with 4 bars gives (500 - 126 - 34 - 30) / 4 = 77.5, and the last bar
    // ends at 420, 80 from the right edge.
    return float(width - kGridInset - kGridInset - 34 - kBarGap * qreal(barCount - 1)) / float(barCount);
}

float TWGraphViewBarChartRenderer::barLeft(qsizetype index, float barWidth)
{
    return float(kPlotLeft + qreal(index) * (qreal(barWidth) + kBarGap));
}

void TWGraphViewBarChartRenderer::graphView(TWGraphView *, const JsonListPtr &)
{
    // A copy, because painting overwrites m_lastPercs on every frame while the animation still
    // needs its fixed start.
    m_animateFromPercs = m_lastPercs;
}

void TWGraphViewBarChartRenderer::graphView(TWGraphView *, const std::optional<QColor> &backgroundColor)
{
    m_backgroundColor = backgroundColor;
}

// The point counts from the bottom left. A miss leaves the hover index alone, so the view's move
// and release handlers reset it to -1 first.
void TWGraphViewBarChartRenderer::graphView(TWGraphView *view, const QPointF &point)
{
    const qreal top = view->height() - kTopMargin;
    // The whole column counts, from the label below the base line up to the grid's top, so even a
    // bar of height 0 can be hit.
    if (point.y() < 0 || point.y() > top)
        return;
    const qsizetype count = view->data() ? view->data()->size() : 0;
    const float width = barWidth(view->width(), count);
    for (qsizetype i = 0; i < count; ++i) {
        const float left = barLeft(i, width);
        if (point.x() > left && point.x() < left + width) {
            view->setHoverIndex(int(i));
            return;
        }
    }
}

void TWGraphViewBarChartRenderer::graphView(
    TWGraphView *view, QPainter &painter, const QRectF &rect, double perc)
{
    const FlippedCanvas canvas(rect);
    const qreal width = rect.width();
    const qreal top = rect.height() - kTopMargin;
    // The distance from the base line to the grid's top, 30 + 60 less than the height: 300 in a
    // 390 high view.
    const qreal fullBar = rect.height() - 90;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, m_backgroundColor.value_or(QColor(Qt::white)));

    painter.setPen(m_gridLabelColor);
    painter.setFont(helvetica(10, false));
    const int gridLabelFlags = Qt::AlignRight | Qt::AlignTop;
    painter.drawText(
        canvas.rect(0, top - kTextHeight, 53, kTextHeight), gridLabelFlags, QStringLiteral("100%"));
    painter.drawText(canvas.rect(0, fullBar / 2 + kBaseLine - kTextHeight, 53, kTextHeight), gridLabelFlags,
        QStringLiteral("50%"));

    const JsonListPtr data = view->data();
    const qsizetype count = data ? data->size() : 0;
    const QStringList labels = view->labels();
    KELO_SOFT_ASSERT(lcKeloResults(), labels.size() >= count);
    const QFont countFont = helvetica(12, false);
    const QFont labelFont = helvetica(12, true);

    // Summed wide: many large counts must not wrap around.
    qint64 total = 0;
    for (qsizetype i = 0; i < count; ++i)
        total += data->at(i).toInt32();

    if (count > 0) {
        // Eases out: the start is fast and the end slow, with 0 and 1 unchanged. At perc 0.5 this
        // is 0.75, so a bar going from 0.2 to 0.4 shows 0.35.
        const double eased = 2 * perc - perc * perc;
        const float barW = barWidth(width, count);
        const bool anyCorrect = view->hasCorrect();
        for (qsizetype i = 0; i < count; ++i) {
            const qint32 value = data->at(i).toInt32();
            // Bars show shares of the total, not of the largest count: counts 3 and 1 give 0.75
            // and 0.25. With no answers at all the division is skipped and the bars go to 0.
            const float target = total == 0 ? 0.0f : float(value) / float(total);
            const float from
                = m_animateFromPercs && i < m_animateFromPercs->size() ? m_animateFromPercs->at(i) : 0.0f;
            const float shown = float((target - from) * eased + from);
            const float left = barLeft(i, barW);

            // Painted before the bar so that it stays behind it. The 5 on either side is half a
            // gap, so the bands of neighbouring bars would just touch.
            if (i == view->hoverIndex())
                painter.fillRect(canvas.rect(left - 5, kBaseLine, barW + 10, fullBar), m_hoverColor);

            const bool correct = view->correctForIndex(int(i));
            QColor fill = m_barColor;
            // Until an option is marked correct, bars keep the neutral colour; after that each
            // unmarked one is drawn as incorrect.
            if (anyCorrect && correct) {
                fill = m_correctBarColor;
                QPainterPath pill;
                // Half the bar's width and centred under it; radius 10 on a height of 20 makes the
                // ends round. It lies behind the option's label, which is why that label turns
                // white further down.
                pill.addRoundedRect(canvas.rect(left + barW / 4, 2, barW / 2, kTextHeight), 10, 10);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.fillPath(pill, fill);
                painter.setRenderHint(QPainter::Antialiasing, false);
            } else if (anyCorrect) {
                fill = m_incorrectBarColor;
            }

            // Keeps the height actually shown, not the target, so data arriving in mid-animation
            // continues from what is on screen without a jump.
            if (i < m_lastPercs.size())
                m_lastPercs[i] = shown;
            else
                m_lastPercs.append(shown);

            const qreal height = fullBar * qreal(shown);
            // A bar of one pixel or less would be nothing but outline; its count and label are
            // still drawn.
            if (height > 1.0) {
                const QRectF bar = canvas.rect(left, kBaseLine, barW, height);
                painter.fillRect(bar, fill);
                painter.setPen(m_labelColor);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(bar);
            }

            painter.setPen(m_labelColor);
            painter.setFont(countFont);
            // The text box begins 9 above the bar's top, which is at height + 30. Over a full bar
            // it ends 31 below the view's top, inside the top margin.
            painter.drawText(canvas.rect(left, height + 39, barW, kTextHeight),
                Qt::AlignHCenter | Qt::AlignTop, QString::number(value));

            painter.setPen(correct ? QColor(Qt::white) : m_labelColor);
            painter.setFont(labelFont);
            // value() gives an empty string where a label is missing, so a short label list does
            // not read out of range.
            painter.drawText(
                canvas.rect(left, 0, barW, kTextHeight), Qt::AlignHCenter | Qt::AlignTop, labels.value(i));
        }
    }

    painter.setPen(QPen(m_labelColor, 1));
    painter.drawLine(canvas.point(kGridInset, kBaseLine), canvas.point(width - kGridInset, kBaseLine));

    // The grid lies over the bars. Translucent dashed lines cost the raster engine far more than the
    // whole chart besides, and every animation frame draws them: they are drawn once per size into a
    // picture of their own, laid over each frame.
    painter.drawPixmap(rect.topLeft(), gridLayer(rect.size(), painter.device()->devicePixelRatio()));
    painter.restore();
}

const QPixmap &TWGraphViewBarChartRenderer::gridLayer(const QSizeF &size, qreal ratio)
{
    // The pixel ratio is part of the check because a window moved to a screen of another density
    // needs a new picture even at the same size.
    if (!m_gridLayer.isNull() && m_gridLayerSize == size && m_gridLayer.devicePixelRatio() == ratio)
        return m_gridLayer;
    m_gridLayerSize = size;
    // Allocated in device pixels, so 400 x 300 at ratio 2 takes 800 x 600; with the ratio set on
    // the pixmap, the drawing below still uses view coordinates.
    m_gridLayer = QPixmap((size * ratio).toSize());
    m_gridLayer.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the bars have to show through between the lines.
    m_gridLayer.fill(Qt::transparent);
    const FlippedCanvas canvas(QRectF(QPointF(0, 0), size));
    const qreal width = size.width();
    const qreal top = size.height() - kTopMargin;
    const qreal fullBar = size.height() - 90;
    QPainter painter(&m_gridLayer);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Each line is a path of its own, so every dash pattern starts at its line's first point.
    QPen gridPen(m_gridColor, 1);
    // Dash lengths are in pen widths, so with a pen of 1 this is 3 on, 2 off.
    gridPen.setDashPattern({ 3, 2 });
    gridPen.setDashOffset(0);
    painter.setPen(gridPen);
    const auto gridLine = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        painter.drawLine(canvas.point(x1, y1), canvas.point(x2, y2));
    };
    gridLine(kGridInset, top, width - kGridInset, top);
    gridLine(kGridInset, top, kGridInset, kBaseLine);
    gridLine(width - kGridInset, top, width - kGridInset, kBaseLine);
    for (int k = 1; k <= 3; ++k) {
        // At height 390 the lines lie at 105, 180 and 255; the middle one meets the top of the 50%
        // label's box. The base line is left out, as the frame draws it solid.
        const qreal y = kBaseLine + k * fullBar / 4;
        gridLine(kGridInset, y, width - kGridInset, y);
    }
    return m_gridLayer;
}
