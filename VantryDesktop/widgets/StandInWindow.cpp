/*
 * Builds a small window with a message, room for added widgets and a close button, and offers two
 * ways to present it. One puts a window and its controller under a frame, so that deleting the
 * frame deletes both. The other reuses the window in a slot the caller keeps; the slot turns null
 * once the closed window is deleted, and the next call builds another.
 */
#include "widgets/StandInWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StandInWindow::StandInWindow(const QString &title, const QString &text, const QString &closeTitle)
    : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("standInText"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    m_contentLayout = new QVBoxLayout;
    layout->addLayout(m_contentLayout);
    auto *button = new QPushButton(closeTitle, this);
    button->setObjectName(QStringLiteral("closeButton"));
    connect(button, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(button, 0, Qt::AlignRight);
    setMinimumWidth(360);
}

void StandInWindow::setText(const QString &text)
{
    m_label->setText(text);
}

std::unique_ptr<QWidget> StandInWindow::framedWithOwner(QObject *owner, QWidget *window)
{
    auto frame = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt::Widget clears the window flag, so the window becomes an ordinary child that the layout
    // can hold.
    window->setParent(frame.get(), Qt::Widget);
    layout->addWidget(window);
    owner->setParent(frame.get());
    return frame;
}

void StandInWindow::showNotBuiltYet(QPointer<StandInWindow> &slot, const QString &what)
{
    const QString text = what + QStringLiteral(" is not built yet.");
    if (slot == nullptr) {
        slot = new StandInWindow(QStringLiteral("Not built yet"), text, QStringLiteral("Close"));
        slot->setObjectName(QStringLiteral("NotBuiltYetWindow"));
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->setText(text);
    // show changes nothing on a window already visible, so raise and activateWindow bring it
    // forward.
    slot->show();
    slot->raise();
    slot->activateWindow();
}
