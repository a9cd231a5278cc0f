/*
 * Makes the inherited button checkable and clears its title text.
 */
#include "widgets/TWSwitchButtonCell.h"

TWSwitchButtonCell::TWSwitchButtonCell(QWidget *parent)
    : TWTopAlignedButtonCell(parent)
{
    setCheckable(true);
    setText(QString());
}
