/*
 * Swallows mouse presses while input is ignored, so QComboBox never sees them and opens no menu.
 */
#include "widgets/TWCustomPopUpButton.h"

#include <QMouseEvent>

TWCustomPopUpButton::TWCustomPopUpButton(QWidget *parent)
    : QComboBox(parent)
{
}

void TWCustomPopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (m_isIgnoreInput) {
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}
