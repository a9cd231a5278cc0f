#include "live/reconnect/TWReconnectSessionWindowController.h"

#include "widgets/TWImages.h"
#include "widgets/TWWindowFrameMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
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
    // Between the message and the indicator: a running question's Stop, or the word that it was stopped.
    m_stopQuestionButton = button(
        localized(kStopQuestionButtonTitle), this,
        [this] {
            if (m_stopQuestion)
                m_stopQuestion();
        },
        QRect(10, 48, 120, 24));
    m_stopQuestionButton->setParent(panel);
    m_stopQuestionButton->setObjectName(QStringLiteral("reconnectStopQuestionButton"));
    m_stopQuestionButton->hide();
    m_questionState
        = label(localized(kQuestionStoppedDuringOutageMessage), QRect(10, 42, kContentWidth - 20, 34));
    m_questionState->setParent(panel);
    m_questionState->setWordWrap(true);
    m_questionState->setObjectName(QStringLiteral("reconnectQuestionState"));
    m_questionState->hide();
    setWindow(panel);
    panel->installEventFilter(this);
}

TWReconnectSessionWindowController::~TWReconnectSessionWindowController() = default;

bool TWReconnectSessionWindowController::confirmCancel()
{
    if (!m_confirmCancel)
        return true;
    // The question runs in a nested event loop: the socket may open again meanwhile, or the session end,
    // and the session then lets this panel go. Its question no longer applies, and closes; the panel goes
    // once the question has returned here (see letGo).
    // A close that comes while the question is up (the reconnect gave up) asks under the same question: the
    // outer Cancel still waits on it, and the panel must stay until that one has returned.
    if (m_isAskingToCancel)
        return m_confirmCancel() && !m_isReconnectSuceeded && !m_canceled && !m_isLetGo;
    m_cancelQuestion = new QObject(this);
    m_isAskingToCancel = true;
    const bool confirmed = m_confirmCancel();
    m_isAskingToCancel = false;
    delete m_cancelQuestion.data();
    if (m_isLetGo) {
        deleteLater();
        return false;
    }
    // Answered after the reconnect succeeded: there is nothing to leave any more.
    return confirmed && !m_isReconnectSuceeded && !m_canceled;
}

void TWReconnectSessionWindowController::cancel()
{
    if (m_canceled || m_isReconnectSuceeded)
        return;
    if (!confirmCancel())
        return;
    m_canceled = true;
    if (window())
        window()->close();
}

void TWReconnectSessionWindowController::reconnectSuceeded()
{
    m_canceled = false;
    m_isReconnectSuceeded = true;
    // A question about giving the reconnect up no longer applies.
    delete m_cancelQuestion.data();
    if (window())
        window()->close();
}

void TWReconnectSessionWindowController::letGo(std::unique_ptr<TWReconnectSessionWindowController> panel)
{
    if (panel && panel->m_isAskingToCancel)
        letGoLater(panel.release());
}

void TWReconnectSessionWindowController::letGoLater(TWReconnectSessionWindowController *panel)
{
    if (panel == nullptr)
        return;
    if (!panel->m_isAskingToCancel) {
        panel->deleteLater();
        return;
    }
    // Its Cancel waits on the question in a nested event loop, under its window's own events: the question
    // closes now, and the panel goes when it has returned.
    panel->m_isLetGo = true;
    delete panel->m_cancelQuestion.data();
}

void TWReconnectSessionWindowController::setStopQuestionAction(std::function<void()> stop)
{
    m_stopQuestion = std::move(stop);
    m_stopQuestionButton->setVisible(bool(m_stopQuestion));
}

void TWReconnectSessionWindowController::showQuestionStopped()
{
    m_stopQuestion = nullptr;
    m_stopQuestionButton->hide();
    m_questionState->show();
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
    if (watched == window() && event->type() == QEvent::Close) {
        // The title bar's close gives the reconnect up as Cancel does, and asks the same first.
        // The socket may open again while the question is up: the panel then closes as when it does.
        if (!m_canceled && !m_isReconnectSuceeded && m_confirmCancel && !confirmCancel()
            && !m_isReconnectSuceeded) {
            event->ignore();
            return true;
        }
        windowWillClose();
    }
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
