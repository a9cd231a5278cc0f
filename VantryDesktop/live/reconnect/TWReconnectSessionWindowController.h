#pragma once
// The "Reconnecting..." panel a live session (polling or quizzing) shows while its socket tries to open
// again, with a Cancel button. The session watches the panel close: closed by Cancel or by its title bar's
// close button, the reconnect counts as given up (canceled); closed because the socket opened again, it does
// not.
//
// Also the one "Lost Network Connection" alert of the process, shown when a reconnect fails.

#include "widgets/TWWindowControllerBase.h"

#include "alerts/AlertPresenter.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

inline constexpr char kReconnectingTitle[] = "Reconnecting...";
inline constexpr char kReconnectingMessage[]
    = "We've lost connection to your session. Trying to reconnect now...";
// While a question runs, the panel offers its Stop (the poll window is hidden behind it); once pressed it
// says so in the button's place.
inline constexpr char kStopQuestionButtonTitle[] = "Stop Question";
inline constexpr char kQuestionStoppedDuringOutageMessage[]
    = "The question was stopped: no more votes are taken. It ends on the server once the connection is back.";
inline constexpr char kLostNetworkConnectionMessage[] = "Lost Network Connection";
inline constexpr char kLostNetworkConnectionInformative[]
    = "Please check your network connection. Your previous session may still appear open to participants "
      "until you start a new session.";

// A live session (polling or quizzing) rides out an outage of this length: it keeps opening its socket
// again, every retry delay, until the patience after the drop is spent.
inline constexpr std::chrono::milliseconds kDefaultReconnectPatience { 90000 };
inline constexpr std::chrono::milliseconds kDefaultReconnectRetryDelay { 3000 };

class TWReconnectSessionWindowController : public TWWindowControllerBase {
    Q_OBJECT
public:
    explicit TWReconnectSessionWindowController(QObject *parent = nullptr);
    ~TWReconnectSessionWindowController() override;

    // The Cancel button: given up, then closed.
    void cancel();
    // The socket is open again: closed without counting as given up.
    void reconnectSuceeded();

    bool canceled() const { return m_canceled; }
    void setCanceled(bool canceled) { m_canceled = canceled; }
    bool isReconnectSuceeded() const { return m_isReconnectSuceeded; }
    void setIsReconnectSuceeded(bool succeeded) { m_isReconnectSuceeded = succeeded; }

    // Asked before Cancel (or the title bar's close) gives the reconnect up; false keeps the panel up and the
    // reconnect running. Closes for other reasons (the socket opened, the session ended) do not ask. The
    // panel may be closed, or let go, while the question is up (the socket opened again): its answer then
    // gives nothing up.
    void setCancelConfirmation(std::function<bool()> confirm) { m_confirmCancel = std::move(confirm); }
    // While the question above is asked: an object that goes when the question no longer applies (the
    // reconnect succeeded, the panel was let go), for its alert's Alert::closesWith. Null otherwise.
    QObject *cancelQuestion() const { return m_cancelQuestion; }
    // Shows the Stop Question button, which runs stop; an empty action hides it.
    void setStopQuestionAction(std::function<void()> stop);
    // The question's Stop was pressed: the button goes and the panel says so.
    void showQuestionStopped();

    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *stopQuestionButton() const { return m_stopQuestionButton; }
    QLabel *questionStateLabel() const { return m_questionState; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }

    // Deletes panel, or, while its Cancel waits on its question in a nested event loop, closes the question
    // and deletes the panel once the question has returned. letGoLater deletes it later in any case.
    static void letGo(std::unique_ptr<TWReconnectSessionWindowController> panel);
    static void letGoLater(TWReconnectSessionWindowController *panel);

    // The same alert object every time.
    static const Alert &sessionReconnectFailedAlert();

signals:
    // The panel is closing, after canceled has been settled.
    void panelWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowWillClose();
    // The cancel confirmation's answer, false when the panel no longer has anything to give up.
    bool confirmCancel();

    bool m_canceled = false;
    bool m_isReconnectSuceeded = false;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_stopQuestionButton = nullptr;
    QLabel *m_questionState = nullptr;
    std::function<void()> m_stopQuestion;
    std::function<bool()> m_confirmCancel;
    QPointer<QObject> m_cancelQuestion;
    bool m_isAskingToCancel = false;
    bool m_isLetGo = false;
    QProgressBar *m_progressIndicator = nullptr;
};
