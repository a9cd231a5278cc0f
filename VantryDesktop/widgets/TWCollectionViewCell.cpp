/*
 * Draws one cell in two layers: the fitted image, then the selection frame above it. The setters
 * only store a value and call update(), so several changes before the next paint cost one redraw.
 * Each paint runs viewWillDraw() first and drawRect() after it, and both are virtual, so a
 * subclass can place its content before anything is painted.
 */
#include "widgets/TWCollectionViewCell.h"

#include <QPainter>

TWCollectionViewCell::TWCollectionViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_cellIdentifier(reuseIdentifier)
{
    // Clicks, drags and hovering are the view's: it selects by the point, not by the cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
}

void TWCollectionViewCell::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void TWCollectionViewCell::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    update();
}

void TWCollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void TWCollectionViewCell::setHovering(bool hovering)
{
    m_hovering = hovering;
    update();
}

void TWCollectionViewCell::setDrawSelection(bool drawSelection)
{
    m_drawSelection = drawSelection;
    update();
}

void TWCollectionViewCell::prepareForReuse()
{
    m_selected = false;
    m_drawSelection = true;
    m_hovering = false;
    // Going through setImage() also schedules the redraw that the three flags set above need.
    setImage(QImage());
}

QRectF TWCollectionViewCell::fittedImageRect(const QSizeF &imageSize, const QRectF &bounds)
{
    // The height check works on the size the width check left. A 400x300 image in 168x98 first
    // becomes 168x126, then about 130.7x98, and is centred with about 18.7 free on either side.
    QSizeF size = imageSize;
    if (size.width() > bounds.width() && size.width() > 0)
        size = QSizeF(bounds.width(), size.height() * bounds.width() / size.width());
    if (size.height() > bounds.height() && size.height() > 0)
        size = QSizeF(size.width() * bounds.height() / size.height(), bounds.height());
    return QRectF(bounds.x() + (bounds.width() - size.width()) / 2,
        bounds.y() + (bounds.height() - size.height()) / 2, size.width(), size.height());
}

void TWCollectionViewCell::drawRect(QPainter &painter)
{
    const QRectF bounds = rect();
    if (!m_image.isNull()) {
        // The restore below keeps these painter settings from reaching the frame or a subclass's
        // later drawing.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.setOpacity(1.0);
        painter.drawImage(fittedImageRect(m_image.deviceIndependentSize(), bounds), m_image);
        painter.restore();
    }
    if (m_selected && m_drawSelection) {
        // A 4-wide stroke centred on the bounds' edge: the inner half shows.
        painter.setPen(QPen(m_selectionColor, 4.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds);
    }
}

void TWCollectionViewCell::paintEvent(QPaintEvent *)
{
    viewWillDraw();
    QPainter painter(this);
    drawRect(painter);
}
