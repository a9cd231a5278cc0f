/*
 * Makes a QLabel run a stored function on a mouse press, provided its own flag is on, the parent
 * object is alive and an action is set. The constructor goes through setEnabledAndColor so that
 * flag, cursor and colour start in agreement; a later setIsEnabled changes the flag and the cursor
 * but not the colour.
 */
#include "widgets/TWClickableTextField.h"

#include "widgets/TWColor.h"

#include <QMouseEvent>

TWClickableTextField::TWClickableTextField(QWidget *parent)
    : TWClickableTextField(QString(), parent)
{
}

TWClickableTextField::TWClickableTextField(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Plain unless made a hyperlink of the program's own (TWAttributedString): its texts are names.
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setEnabledAndColor(true);
}

void TWClickableTextField::setIsEnabled(bool flag)
{
    m_isEnabled = flag;
    resetCursor();
}

void TWClickableTextField::setEnabledAndColor(bool flag)
{
    setIsEnabled(flag);
    setTextColor(flag ? TWColor::hyperlinkTextColor() : QColor(Qt::black));
}

void TWClickableTextField::setAction(const Action &action, QObject *parentObject)
{
    m_actionOnClick = action;
    m_parentObject = parentObject;
}

void TWClickableTextField::setTextColor(const QColor &color)
{
    TWColor::setTextColor(this, color);
}

QColor TWClickableTextField::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void TWClickableTextField::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // The QPointer becomes null by itself when the parent object is destroyed, so an action that
    // uses that object is not run after its end.
    if (!m_isEnabled || m_parentObject.isNull() || !m_actionOnClick)
        return;
    if (rect().contains(event->position().toPoint()))
        m_actionOnClick(this);
}

void TWClickableTextField::resetCursor()
{
    if (m_isEnabled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}
