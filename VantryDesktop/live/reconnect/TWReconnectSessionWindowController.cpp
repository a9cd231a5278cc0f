#include "live/reconnect/TWReconnectSessionWindowController.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

TWReconnectSessionWindowController::TWReconnectSessionWindowController(QObject *parent)
    : TWWindowControllerBase(parent)
{
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("TWReconnectSessionWindow"));
    panel->setWindowTitle(QString::fromLatin1(kReconnectingTitle));
    auto *layout = new QVBoxLayout(panel);
    auto *label = new QLabel(QString::fromLatin1(kReconnectingTitle), panel);
    label->setObjectName(QStringLiteral("reconnectingLabel"));
    layout->addWidget(label);
    auto *progress = new QProgressBar(panel);
    progress->setRange(0, 0);
    layout->addWidget(progress);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), panel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
    connect(m_cancelButton, &QPushButton::clicked, this, &TWReconnectSessionWindowController::cancel);
    panel->installEventFilter(this);
    setWindow(panel);
}

TWReconnectSessionWindowController::~TWReconnectSessionWindowController()
{
    if (window() != nullptr)
        window()->removeEventFilter(this);
}

void TWReconnectSessionWindowController::cancel()
{
    m_canceled = true;
    if (window() != nullptr)
        window()->close();
}

void TWReconnectSessionWindowController::reconnectSuceeded()
{
    m_succeeded = true;
    m_canceled = false;
    if (window() != nullptr)
        window()->close();
}

bool TWReconnectSessionWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Close && !m_closing) {
        m_closing = true;
        // Closed any way but by success is a reconnect given up.
        if (!m_succeeded)
            m_canceled = true;
        emit panelWillClose();
        m_closing = false;
    }
    return TWWindowControllerBase::eventFilter(watched, event);
}
