/*
 * Paints each header section itself instead of leaving it to the style: a filled band, then the
 * model's title in white, or no title without a model.
 */
#include "widgets/TWCustomTableHeaderCell.h"

#include "widgets/TWColor.h"

#include <QPainter>

TWCustomTableHeaderCell::TWCustomTableHeaderCell(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
}

void TWCustomTableHeaderCell::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The whole section, highlighted or not, and its 1-point bottom strip are one colour.
    painter->save();
    painter->fillRect(rect, TWColor::courseListColor());
    // A section 30 high leaves 27 for the title.
    const QRect title = rect.adjusted(0, 1, 0, -2);
    const QString text
        = model() != nullptr ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->setPen(Qt::white);
    painter->drawText(title, int(Qt::AlignLeft | Qt::AlignVCenter), text);
    painter->restore();
}
