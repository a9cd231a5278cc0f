/*
 * Shifts the drawing rectangle by width: bounds 100 wide start at 40.
 */
#include "widgets/TWCenteredTableRowSwitchButton.h"

QRectF TWCenteredTableRowSwitchButton::drawingRectForBounds(const QRectF &bounds) const
{
    return QRectF(bounds.width() * 0.5 - 10.0, bounds.y(), bounds.width(), bounds.height());
}
