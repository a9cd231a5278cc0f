#pragma once
// Stands for the live quizzing session window until it is built: a small window naming the quiz, whose
// session counts as started as soon as it is told to connect, and whose End Quiz button ends the quiz and
// then the session on the service before the window closes (the dashboard comes back then), as the real
// window's end of the quiz and of the session do.

#include "quizzing/QuizzingWindows.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class FacilitatorCredentialedRestApi;
class QPushButton;
class StandInWindow;

// Texts of ending, as the quizzing window shows them.
inline constexpr char kCouldNotEndQuizMessage[] = "Could not end quiz.";
inline constexpr char kQuizzingTroubleClosingSessionMessage[] = "KELO is having trouble closing the session";
inline constexpr char kQuizzingTroubleClosingSessionInformative[]
    = "Sessions that are left open will not appear in the Session History until another session is started. "
      "Would you like to try closing the session again?";
inline constexpr char kQuizzingTryAgainButton[] = "Try Again";
inline constexpr char kQuizzingNoButton[] = "No";

class StandInQuizzingSessionWindowController : public QObject, public QuizzingSessionWindow {
    Q_OBJECT
public:
    // Without a service, End Quiz says it could not end the quiz.
    StandInQuizzingSessionWindowController(
        const QuizzingSessionWindowArguments &arguments, std::shared_ptr<FacilitatorCredentialedRestApi> api);
    ~StandInQuizzingSessionWindowController() override;

    static QuizzingSessionWindowFactory factory();

    QObject *object() override { return this; }
    QWidget *window() const override;
    // Posts "quizzingSessionStarted" from the main queue, as the model's first load would.
    void initialize() override;
    void updateAttendeesWindowController(AttendeesWindow *attendeesWindow) override;
    void updateIsQuizzingSessionWindowVisible(bool visible) override;
    void updateWindowFrameOrigins() override { }
    bool getIsReconnecting() const override { return false; }
    bool getReconnectFailed() const override { return false; }
    void cleanup() override;

    // End Quiz: the quiz ends on the service, then the session; the window closes once the session has ended
    // (or the instructor gives up trying). A failed quiz end leaves everything running and says so.
    void endQuiz();
    // While ending, End Quiz is disabled and says so.
    void showEnding(bool ending);

private:
    void endSession();

    QPointer<StandInWindow> m_window;
    QPointer<QPushButton> m_endQuizButton;
    std::shared_ptr<FacilitatorCredentialedRestApi> m_api;
    std::optional<VantryID> m_sessionId;
    AttendeesWindow *m_attendeesWindow = nullptr;
};
