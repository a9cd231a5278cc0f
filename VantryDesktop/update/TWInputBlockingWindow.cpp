/*
 * Drops user input meant for this window by means of an event filter on the application, which is
 * installed just while the blocking flag is set. The filter sees the events of the whole program,
 * so it tests the flag, the kind of event and the receiver's window before it swallows one.
 */
#include "update/TWInputBlockingWindow.h"

#include <QApplication>
#include <QEvent>
#include <QTextBrowser>

TWInputBlockingWindow::TWInputBlockingWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setCursor(Qt::ArrowCursor);
}

TWInputBlockingWindow::~TWInputBlockingWindow()
{
    // The application object may already be gone when the window is destroyed.
    if (m_windowShouldBlockInput && qApp != nullptr)
        qApp->removeEventFilter(this);
}

void TWInputBlockingWindow::setWindowShouldBlockInput(bool block)
{
    if (block == m_windowShouldBlockInput)
        return;
    m_windowShouldBlockInput = block;
    if (qApp == nullptr)
        return;
    if (block)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Painting, resizing, timers and closing are not in the list, so a blocked window still draws
// itself and can be closed by the program.
bool TWInputBlockingWindow::isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool TWInputBlockingWindow::isInThisWindow(const QObject *receiver) const
{
    if (!receiver->isWidgetType())
        return false;
    // A dialog or popup opened from here is a window of its own and keeps its input.
    return static_cast<const QWidget *>(receiver)->window() == this;
}

bool TWInputBlockingWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event's delivery.
    if (m_windowShouldBlockInput && isUserInput(event) && isInThisWindow(watched))
        return true;
    return QWidget::eventFilter(watched, event);
}
