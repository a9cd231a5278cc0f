#pragma once
// A line of one colour (a thin box filled with it): the master toolbar's lines.

#include "widgets/TWCustomBox.h"

class TWCustomLine : public TWCustomBox {
    Q_OBJECT
public:
    using TWCustomBox::TWCustomBox;
};
