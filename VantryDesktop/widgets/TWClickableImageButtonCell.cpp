/*
 * Swaps the button's icon between two stored images; a newly set image appears at the next
 * setSelected call.
 */
#include "widgets/TWClickableImageButtonCell.h"

TWClickableImageButtonCell::TWClickableImageButtonCell(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
}

void TWClickableImageButtonCell::setSelected(bool flag)
{
    setIcon(flag ? m_highlightedImage : m_primaryImage);
}
