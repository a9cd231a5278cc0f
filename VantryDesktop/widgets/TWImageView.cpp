/*
 * Draws an image fitted into the widget from a cached, already scaled pixmap. The static
 * imageFrame does the geometry for painting and for callers alike, so positions worked out from it
 * match the picture on screen. Painting rescales only when the cache no longer fits the frame.
 */
#include "widgets/TWImageView.h"

#include <QPainter>

#include <cmath>

namespace {

// An empty image gives infinities as well as not-a-number; neither is a place on screen.
qreal orZero(float value)
{
    return std::isfinite(value) ? qreal(value) : 0.0;
}

} // namespace

TWImageView::TWImageView(QWidget *parent)
    : QWidget(parent)
{
}

void TWImageView::setImage(const QImage &image)
{
    m_image = image;
    // paintEvent compares only size and pixel ratio, so a new image of the same size would
    // otherwise leave the old picture showing.
    m_scaled = QPixmap();
    update();
}

QRectF TWImageView::imageFrame() const
{
    return imageFrame(QSizeF(m_image.size()), QSizeF(size()));
}

QRectF TWImageView::imageFrame(const QSizeF &imageSize, const QSizeF &viewSize)
{
    // Single precision, as the ratios were always taken.
    const float imageWidth = float(imageSize.width());
    const float imageHeight = float(imageSize.height());
    const float viewWidth = float(viewSize.width());
    const float viewHeight = float(viewSize.height());
    const float imageRatio = imageWidth / imageHeight;
    const float viewRatio = viewWidth / viewHeight;
    float x = 0, y = 0, width = 0, height = 0;
    // The tighter side decides the scale: a 400 x 200 image (ratio 2) in a 300 x 300 view (ratio
    // 1) takes the full width, a height of 200 * 300 / 400 = 150, and y = 75.
    if (viewRatio > imageRatio) {
        height = viewHeight;
        width = imageWidth * (viewHeight / imageHeight);
        x = (viewWidth - width) / 2;
    } else {
        width = viewWidth;
        height = imageHeight * (viewWidth / imageWidth);
        y = (viewHeight - height) / 2;
    }
    return QRectF(orZero(x), orZero(y), orZero(width), orZero(height));
}

void TWImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const QRectF frame = imageFrame();
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: a frame 200 wide at ratio 1.5 needs 300 pixels.
    const QSize pixels = (frame.size() * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (m_scaled.size() != pixels || m_scaled.devicePixelRatio() != ratio) {
        m_scaled
            = QPixmap::fromImage(m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(frame.topLeft(), m_scaled);
}
