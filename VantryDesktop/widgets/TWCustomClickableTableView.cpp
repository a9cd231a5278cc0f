#include "widgets/TWCustomClickableTableView.h"

#include <QMouseEvent>

TWCustomClickableTableView::TWCustomClickableTableView(QWidget *parent)
    : QTableView(parent)
{
}

void TWCustomClickableTableView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_isEnabled)
        return;
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0 && m_customDelegate != nullptr)
        m_customDelegate->tableView(this, row);
}

// A second click of a double click is a click like the first; neither selects nor edits.
void TWCustomClickableTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

// Dragging and releasing select nothing either.
void TWCustomClickableTableView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}
void TWCustomClickableTableView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
