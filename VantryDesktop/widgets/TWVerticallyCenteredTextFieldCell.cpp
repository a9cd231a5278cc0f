/*
 * Draws a label's text itself, in place of QLabel's own painting, at the top of a rectangle
 * computed so that the font's ascent and descent fall in the middle of the label.
 */
#include "widgets/TWVerticallyCenteredTextFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TWVerticallyCenteredTextFieldCell::TWVerticallyCenteredTextFieldCell(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // as TWLabel: the cells show names
}

QRectF TWVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(
    const QRectF &frame, qreal ascender, qreal descender)
{
    // With a height of 20, an ascender of 11 and a descender of -3 the text takes 14, so the
    // offset is floor(6 * 0.5) = 3.
    const qreal offset = std::floor((frame.height() - (ascender - descender)) * 0.5);
    return frame.adjusted(0, offset, 0, -offset);
}

QRectF TWVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF &frame) const
{
    const QFontMetricsF metrics(font());
    // QFontMetricsF gives the descent as a positive number, hence the sign change.
    return adjustedFrameToVerticallyCenterText(frame, metrics.ascent(), -metrics.descent());
}

void TWVerticallyCenteredTextFieldCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRectF area = adjustedFrameToVerticallyCenterText(QRectF(contentsRect()));
    // Only the horizontal part of the alignment is used: a vertical flag would move the text a
    // second time within the centered area.
    const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
    const int wrapping = wordWrap() ? int(Qt::TextWordWrap) : 0;
    painter.drawText(area, int(across | Qt::AlignTop) | wrapping, text());
}
