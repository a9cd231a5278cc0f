/*
 * Hands each mouse press to the delegate, and does nothing when none is set.
 */
#include "widgets/TWClickableView.h"

#include <QMouseEvent>

TWClickableView::TWClickableView(QWidget *parent)
    : QWidget(parent)
{
}

void TWClickableView::mousePressEvent(QMouseEvent *event)
{
    if (m_delegate != nullptr)
        m_delegate->clickableView(this, event);
}
