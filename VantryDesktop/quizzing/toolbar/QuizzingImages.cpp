/*
 * Paints the quizzing toolbar's icons and its network-activity frames into transparent pixmaps
 * with QPainter, at the size the caller asks for. The glyphs are laid out in fractions of a box
 * inset by two pixels, so they scale with that size, and their colour comes from one choice of
 * ground and hover. Nothing is cached: a call paints its picture afresh.
 */
#include "quizzing/toolbar/QuizzingImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kNetworkFrames = 4;

QPixmap canvas(const QSize &size)
{
    // A new QPixmap holds undefined pixels, so it is cleared to transparent before anything is
    // painted on it.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QColor QuizzingImages::ink(Ground ground, bool hover)
{
    if (ground == Dark)
        return hover ? QColor(0x8c, 0xc4, 0xff) : QColor(0xf2, 0xf4, 0xf5);
    return hover ? QColor(0x1f, 0x6f, 0xc5) : QColor(0x45, 0x4f, 0x55);
}

QPixmap QuizzingImages::disabledPixmap(Glyph glyph, const QSize &size, Ground ground)
{
    // The normal picture is finished first and then laid down as one image at 0.3 opacity;
    // painting translucent strokes instead would show darker spots where they cross.
    const QPixmap normal = pixmap(glyph, size, false, ground);
    QPixmap result = canvas(size);
    QPainter painter(&result);
    painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, normal);
    return result;
}

QPixmap QuizzingImages::pixmap(Glyph glyph, const QSize &size, bool hover, Ground ground)
{
    QPixmap result = canvas(size);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QuizzingImages::ink(ground, hover);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
    // At 36 pixels wide the stroke is 36 / 14, about 2.6; at 20 it would be 1.4, so the floor of
    // 1.5 applies.
    QPen pen(ink, std::max(1.5, size.width() / 14.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal w = box.width();
    const qreal h = box.height();
    switch (glyph) {
    case Quiz: {
        // A sheet with lines and a tick.
        painter.drawRoundedRect(box.adjusted(w * 0.15, 0, -w * 0.15, 0), 2, 2);
        for (int i = 1; i <= 3; ++i)
            painter.drawLine(QPointF(box.left() + w * 0.32, box.top() + h * i / 4.0),
                QPointF(box.right() - w * 0.3, box.top() + h * i / 4.0));
        break;
    }
    case AnswersAndResults: {
        for (int i = 0; i < 3; ++i) {
            // (i * 2) % 3 runs 0, 2, 1, so the bars stand 0.35, 0.95 and 0.65 of the box high.
            const qreal barHeight = h * (0.35 + 0.3 * ((i * 2) % 3));
            painter.fillRect(
                QRectF(box.left() + w * (0.1 + 0.3 * i), box.bottom() - barHeight, w * 0.2, barHeight), ink);
        }
        break;
    }
    case Participants: {
        painter.drawEllipse(QRectF(box.left() + w * 0.32, box.top(), w * 0.36, h * 0.4));
        // Angles count in sixteenths of a degree. The rectangle is centred on the box's bottom
        // edge, so its upper half circle ends exactly there.
        painter.drawArc(QRectF(box.left() + w * 0.12, box.top() + h * 0.5, w * 0.76, h), 0, 180 * 16);
        break;
    }
    case Settings: {
        painter.drawEllipse(box.center(), w * 0.18, h * 0.18);
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(box.center());
            painter.rotate(45.0 * i);
            painter.drawLine(QPointF(0, h * 0.28), QPointF(0, h * 0.45));
            painter.restore();
        }
        break;
    }
    case Collapse:
    case Expand: {
        // Collapse draws a chevron pointing right; dir -1 mirrors it for Expand.
        const qreal dir = glyph == Collapse ? 1 : -1;
        const QPointF c = box.center();
        painter.drawLine(
            QPointF(c.x() - dir * w * 0.15, c.y() - h * 0.3), QPointF(c.x() + dir * w * 0.15, c.y()));
        painter.drawLine(
            QPointF(c.x() + dir * w * 0.15, c.y()), QPointF(c.x() - dir * w * 0.15, c.y() + h * 0.3));
        break;
    }
    case Close:
        painter.drawLine(
            box.topLeft() + QPointF(w * 0.2, h * 0.2), box.bottomRight() - QPointF(w * 0.2, h * 0.2));
        painter.drawLine(
            box.topRight() + QPointF(-w * 0.2, h * 0.2), box.bottomLeft() + QPointF(w * 0.2, -h * 0.2));
        break;
    }
    return result;
}

QList<QPixmap> QuizzingImages::networkActivityAnimationImageArray(const QSize &size)
{
    QList<QPixmap> frames;
    for (int frame = 0; frame < kNetworkFrames; ++frame) {
        QPixmap image = canvas(size);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // At 24 by 8 a step is 6, which centres the dots at x 3, 9, 15 and 21 with radius 1.8;
        // frame n has dot n in blue.
        const qreal step = size.width() / qreal(kNetworkFrames);
        for (int dot = 0; dot < kNetworkFrames; ++dot) {
            painter.setBrush(dot == frame ? QColor(0x1f, 0x6f, 0xc5) : QColor(0xb0, 0xb8, 0xbd));
            painter.drawEllipse(QPointF(step * (dot + 0.5), size.height() / 2.0), step * 0.3, step * 0.3);
        }
        frames.append(image);
    }
    return frames;
}
