#include "live/reconnect/TWReconnectSessionWindowController.h"

#include "widgets/TWImages.h"
#include "widgets/TWWindowFrameMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr int kContentWidth = 430;
constexpr int kContentHeight = 120;

QString localized(const char *text)
{
    return QCoreApplication::translate("TWReconnectSessionWindowController", text);
}

} // namespace

TWReconnectSessionWindowController::TWReconnectSessionWindowController(QObject *parent)
    : TWWindowControllerBase(parent)
{
    auto *panel = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setObjectName(QStringLiteral("TWReconnectSessionWindow"));
    panel->setWindowTitle(localized(kReconnectingTitle));
    panel->setFixedSize(kContentWidth, kContentHeight);
    // The content is laid out in the panel's own (Qt) coordinates: the message near the top, the indicator
    // and the button along the bottom.
    QLabel *message = label(localized(kReconnectingMessage), QRect(10, 10, kContentWidth - 20, 30));
    message->setParent(panel);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("reconnectingMessage"));
    const QRect indicator(10, kContentHeight - 10 - 24, kContentWidth - 105, 24);
    m_progressIndicator = new QProgressBar(panel);
    m_progressIndicator->setGeometry(indicator);
    m_progressIndicator->setRange(0, 0); // indeterminate, animating from the start
    m_progressIndicator->setTextVisible(false);
    m_cancelButton = button(
        QStringLiteral("Cancel"), this, [this] { cancel(); },
        QRect(indicator.right() + 1 + 10, indicator.top(), 75, 24));
    m_cancelButton->setParent(panel);
    m_cancelButton->setObjectName(QStringLiteral("reconnectCancelButton"));
    setWindow(panel);
    panel->installEventFilter(this);
}

TWReconnectSessionWindowController::~TWReconnectSessionWindowController() = default;

void TWReconnectSessionWindowController::cancel()
{
    m_canceled = true;
    if (window())
        window()->close();
}

void TWReconnectSessionWindowController::reconnectSuceeded()
{
    m_canceled = false;
    m_isReconnectSuceeded = true;
    if (window())
        window()->close();
}

void TWReconnectSessionWindowController::windowWillClose()
{
    // Closed by the title bar's button: the same as Cancel.
    if (!m_isReconnectSuceeded)
        m_canceled = true;
    TWWindowFrameMemory::saveFrame(this, window());
    emit panelWillClose();
}

bool TWReconnectSessionWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Close)
        windowWillClose();
    return TWWindowControllerBase::eventFilter(watched, event);
}

const Alert &TWReconnectSessionWindowController::sessionReconnectFailedAlert()
{
    static const Alert alert = [] {
        Alert made;
        made.messageText = localized(kLostNetworkConnectionMessage);
        made.informativeText = localized(kLostNetworkConnectionInformative);
        made.buttons = { QStringLiteral("OK") };
        made.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
        return made;
    }();
    return alert;
}
