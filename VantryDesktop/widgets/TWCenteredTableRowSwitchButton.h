#pragma once
// A check box centred in its table column: its left edge 10 points before the middle, which centres a
// 20-point box.

#include "widgets/TWSwitchButtonCell.h"

class TWCenteredTableRowSwitchButton : public TWSwitchButtonCell {
    Q_OBJECT
public:
    using TWSwitchButtonCell::TWSwitchButtonCell;
    QRectF drawingRectForBounds(const QRectF &bounds) const override;
};
