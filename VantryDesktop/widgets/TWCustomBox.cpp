/*
 * Fills just the exposed rectangle, which is enough because the whole box has one colour.
 */
#include "widgets/TWCustomBox.h"

#include <QPaintEvent>
#include <QPainter>

TWCustomBox::TWCustomBox(QWidget *parent)
    : QWidget(parent)
{
}

void TWCustomBox::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TWCustomBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_color);
}
