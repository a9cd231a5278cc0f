/*
 * Shows a titled text with a Close button and runs a callback when the window closes.
 */
#include "account/StandInAccountWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StandInAccountWindow::StandInAccountWindow(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("standInText"));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *button = new QPushButton(QStringLiteral("Close"), this);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setDefault(true);
    // Going through close() brings the button to closeEvent, the same path the title bar takes.
    connect(button, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(button, 0, Qt::AlignRight);
    resize(380, 150);
}

void StandInAccountWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The exchange empties the member before the call, so a second close finds nothing to run, and
    // a callback that sets a new one does not destroy itself while running.
    if (auto onClose = std::exchange(m_onClose, {}))
        onClose();
}
