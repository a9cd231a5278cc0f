#pragma once
// A check box in a table row, without title or border, at the top of its cell.

#include "widgets/TWTopAlignedButtonCell.h"

class TWSwitchButtonCell : public TWTopAlignedButtonCell {
    Q_OBJECT
public:
    explicit TWSwitchButtonCell(QWidget *parent = nullptr);
};
