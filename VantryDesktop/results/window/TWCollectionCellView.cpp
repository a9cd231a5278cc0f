/*
 * Lays out and paints one cell of the strip. Frames are worked out from the bottom-left corner and
 * flipped into Qt's coordinates by fromBottomLeft. The thumbnail and graded setters store their
 * state and ask for a repaint; viewWillDraw then has layoutContent apply it to the child widgets
 * before drawRect reads the thumbnail's frame. The cell at index 0 also feeds the height it needs
 * back to the collection view.
 */
#include "results/window/TWCollectionCellView.h"

#include "widgets/TWCollectionView.h"
#include "widgets/TWColor.h"
#include "widgets/TWLabel.h"
#include "widgets/TWRoundedCustomTextView.h"

#include "geometry/FlippedGeometry.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kBadgeSize = 25;
constexpr int kNumberHeight = 40;
constexpr int kThumbnailInset = 15;
constexpr int kThumbnailBottom = 55;

QFont systemFont(int pointSize)
{
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

} // namespace

TWCollectionCellView::TWCollectionCellView(const QString &reuseIdentifier, QWidget *parent)
    : TWCollectionViewCell(reuseIdentifier, parent)
{
    setSelectionColor(cellSelectionColor());

    m_imageView = new TWLabel(this);
    m_imageView->setScaledContents(true);
    m_imageView->setGeometry(0, 0, 0, 0);

    m_gradeBadge = new TWRoundedCustomTextView(QRect(0, 0, kBadgeSize, kBadgeSize), QString(QChar(0x2713)),
        QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1.0f), Qt::white, systemFont(23), 100, 100, this);
    m_gradeBadge->hide();

    m_textView = new TWLabel(this);
    m_textView->setAlignment(Qt::AlignCenter);
    m_textView->setFont(systemFont(12));
    TWColor::setTextColor(m_textView, Qt::black);
    m_textView->setAttribute(Qt::WA_TranslucentBackground);
    m_textView->setGeometry(fromBottomLeft(QRect(0, 0, width(), kNumberHeight)));
}

QColor TWCollectionCellView::cellSelectionColor()
{
    return QColor(22, 139, 203);
}

QColor TWCollectionCellView::cellBackgroundColor()
{
    return QColor(238, 238, 238);
}

void TWCollectionCellView::setThumbnail(const QImage &thumbnail)
{
    m_thumbnail = thumbnail;
    m_imageView->setPixmap(QPixmap::fromImage(thumbnail));
    update();
}

// The badge does not change here but in the layout before the next draw, and only while the cell
// has a thumbnail and a collection view.
void TWCollectionCellView::setMGraded(bool graded)
{
    m_graded = graded;
    update();
}

QRect TWCollectionCellView::fromBottomLeft(const QRect &frame) const
{
    return FlippedGeometry::flipped(frame, height());
}

void TWCollectionCellView::resizeEvent(QResizeEvent *event)
{
    TWCollectionViewCell::resizeEvent(event);
    // Everything is measured from the bottom edge, so a new height moves it all.
    layoutContent();
}

void TWCollectionCellView::layoutContent()
{
    // The number follows the cell's size whatever else it shows.
    m_textView->setGeometry(fromBottomLeft(QRect(0, 0, width(), kNumberHeight)));
    // Without a picture there is nothing to measure: everything keeps its frame and state.
    if (m_thumbnail.isNull() || m_thumbnail.width() <= 0 || !m_collectionView)
        return;
    const QSizeF cellSize = m_collectionView->cellSize();
    const double w = cellSize.width() - 2 * kThumbnailInset;
    // For a cell 200 wide and a 1280 by 720 thumbnail, w is 170 and h is 95.625: the frame becomes
    // 162 by 96, and the first cell asks for a height of 95.625 + 55 + 15 = 165.625.
    const double h = w * double(m_thumbnail.height()) / double(m_thumbnail.width());
    const QRect thumbnailFrame(
        kThumbnailInset, kThumbnailBottom, int(std::lround(w - 8)), std::max(0, int(std::lround(h))));
    m_imageView->setGeometry(fromBottomLeft(thumbnailFrame));
    if (m_cellIndex == 0) {
        const QSizeF fitted(cellSize.width(), h + kThumbnailBottom + kThumbnailInset);
        // The height comes from the width alone, so once this size is set the next layout finds
        // nothing to change. Without the test, each draw would set the size again.
        if (fitted != cellSize)
            m_collectionView->setCellSize(fitted);
    }
    m_gradeBadge->setVisible(m_graded);
    // With w at 170 the badge spans x 151 to 176, just inside the thumbnail's right edge at 177.
    m_gradeBadge->setGeometry(
        fromBottomLeft(QRect(int(std::lround(w)) - 19, kThumbnailBottom + 1, kBadgeSize, kBadgeSize)));
}

void TWCollectionCellView::viewWillDraw()
{
    layoutContent();
    TWCollectionViewCell::viewWillDraw();
}

void TWCollectionCellView::drawRect(QPainter &painter)
{
    const QRectF bounds = rect();
    painter.fillRect(bounds, cellBackgroundColor());
    if (!image().isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.drawImage(fittedImageRect(image().deviceIndependentSize(), bounds), image());
        painter.restore();
    }
    // The 8-wide pen is centred on the thumbnail's frame, so half of it falls inside, where the
    // child label paints over it; about 4 units stay visible around the picture.
    if (isSelected() && !m_thumbnail.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(m_imageView->geometry()), 5, 5);
        painter.strokePath(path, QPen(selectionColor(), 8.0));
    }
}
