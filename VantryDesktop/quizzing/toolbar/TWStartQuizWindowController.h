#pragma once
// The small floating window from which the instructor starts the live quiz and later ends it. Starting
// asks the service over the session socket, then puts the base station into quizzing mode; ending asks
// for confirmation (counting those who have not submitted), asks the service, then takes the station out
// of quizzing mode. The station is touched only after the service agreed. A quiz runs once.
//
// The window shows and hides with the model's isStartQuizWindowVisible; the toolbar sets the flag.
// Main thread only. The toolbar calls cleanup() before letting the controller go.

#include "core/VantryError.h"
#include "frame/UnknownOutcome.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class FacilitatorSocketApi;
class QLabel;
class QPushButton;
class TWAlertWindowController;
class TWCustomWindowFrameView;
class TWProgressIndicatorView;
class TWQuizzingSessionModel;
class TWToolbarButtons;

inline constexpr char kCouldNotStartQuizMessage[] = "Could not start quiz.";
inline constexpr char kCouldNotEndQuizMessage[] = "Could not end quiz.";
inline constexpr char kQuizzesCannotBeRestartedMessage[] = "Quizzes cannot be restarted.";
inline constexpr char kNotYetSubmittedFormat[] = "%@ There %@ %ld %@ who %@ not yet submitted a quiz.";
inline constexpr char kAllSubmittedFormat[] = "%@ All students have submitted their work.";
inline constexpr char kEndSessionConfirmationTitle[] = "Are you sure you want to end this session?";
inline constexpr char kDontEndButton[] = "Don't End";
inline constexpr char kEndSessionButton[] = "End Session";
// The base station shows at most this many quiz questions.
inline constexpr int kGatewayMaximumQuizQuestions = 99;

class TWStartQuizWindowController : public QObject {
    Q_OBJECT
public:
    // Both are the toolbar's; the controller holds them weakly.
    TWStartQuizWindowController(
        const std::shared_ptr<FacilitatorSocketApi> &socketApi, TWQuizzingSessionModel *model);
    ~TWStartQuizWindowController() override;

    QWidget *window() const;
    void startQuiz();
    // Shows the confirmation; its "End Session" ends the quiz.
    void endQuiz();
    void closeButton();
    void cleanup();
    void endAlertModalSession() { }

    TWAlertWindowController *alertWindowController() const { return m_alertWindowController.get(); }
    QPushButton *startQuizButton() const { return m_startButton; }
    QPushButton *endQuizButton() const { return m_endButton; }
    bool isProgressShown() const;

    // The confirmation's message: the base message, then who has not yet submitted, or that all have.
    // Never counts below zero (an attendance count may be smaller than the submissions).
    static QString confirmationMessage(const QString &baseMessage, qint64 participants, qint64 submitted);
    // The "Are you sure you want to end this session?" alert with the message, Don't End (the default)
    // and End Session, shown at the status window level. Its buttons act only while the receiver lives.
    static std::unique_ptr<TWAlertWindowController> showEndConfirmation(const QString &message,
        QObject *receiver, const std::function<void()> &dontEnd, const std::function<void()> &end);

signals:
    // The window is closing (by its close button or the toolbar's toggle).
    void windowWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void updateControls();
    void dontEndPressed();
    void endSessionPressed();
    // The quiz's start and end on the service; each goes again while it gets no answer (both are the same
    // request twice), the station closed meanwhile.
    void requestQuizStart();
    void requestQuizEnd();
    // Puts the station into quizzing for the quiz's questions.
    void startStationQuiz();
    void showProgress(bool shown);
    void logFailure(const VantryError &error, int line, const char *operation) const;

    std::weak_ptr<FacilitatorSocketApi> m_socketApi;
    QPointer<TWQuizzingSessionModel> m_model;
    QPointer<TWCustomWindowFrameView> m_window;
    QPointer<QLabel> m_timeLabel;
    QPointer<QLabel> m_submittedLabel;
    QPointer<QPushButton> m_startButton;
    QPointer<QPushButton> m_endButton;
    QPointer<TWToolbarButtons> m_closeButton;
    QPointer<TWProgressIndicatorView> m_progressIndicator;
    std::unique_ptr<TWAlertWindowController> m_alertWindowController;
    // An End Quiz of the instructor's got no answer: the station stays closed whatever comes of it.
    bool m_quizEndWasLost = false;
    // The quiz's start and end, each from its first send until the service settled it (in flight meanwhile).
    std::unique_ptr<UnknownOutcome::Resend> m_startResend;
    std::unique_ptr<UnknownOutcome::Resend> m_endResend;
};
