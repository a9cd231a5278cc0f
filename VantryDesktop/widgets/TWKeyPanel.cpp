/*
 * Makes a tool window that activates when shown and accepts focus.
 */
#include "widgets/TWKeyPanel.h"

TWKeyPanel::TWKeyPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::StrongFocus);
}
