#pragma once
// An image-only button in a table row, made by the window-controller base's factory.

#include "widgets/TWTopAlignedButtonCell.h"

class TWImageButtonCell : public TWTopAlignedButtonCell {
    Q_OBJECT
public:
    using TWTopAlignedButtonCell::TWTopAlignedButtonCell;
};
