#pragma once
// The quizzing windows as the dashboard uses them: the create-quizzing-session form, shown in an
// application-modal session, and the live quizzing session's window.

#include "live/LiveAttendeesWindow.h"

#include "core/JsonValue.h"
#include "core/VantryID.h"
#include "records/KeloAllUserSettingsV1.h"
#include "records/KeloCourse.h"
#include "records/KeloQuizV1.h"

#include <functional>
#include <memory>

class QObject;
class QWidget;
class TWDependencyResolver;

// Posted by the create window (object: the window's object()): submitted after it blocked its form, and
// cancelled before it closes itself.
inline constexpr char kCreateQuizzingSessionNotification[] = "createQuizzingSession";
inline constexpr char kEndCreateQuizzingSessionModalSessionNotification[]
    = "endCreateQuizzingSessionModalSession";
// Posted by the quizzing session window (object: its object()). The error's user information key is
// kQuizzingSessionErrorKey, a text.
inline constexpr char kQuizzingSessionStartedNotification[] = "quizzingSessionStarted";
inline constexpr char kQuizzingSessionErrorNotification[] = "quizzingSessionError";
// The errors it carries: the socket never opened (the session could not start), or it was lost for good
// after the session ran.
inline constexpr char kCouldNotEstablishConnectionError[] = "Could not establish connection";
inline constexpr char kLostSocketConnectionError[] = "Lost socket connection";
inline constexpr char kQuizzingSessionErrorKey[] = "error";
inline constexpr char kQuizzingSessionReconnectDidFailNotification[] = "quizzingSessionReconnectDidFail";
// Posted by a quizzing session model (no object) when the instructor turned the results warning off for
// good; the user information is the user settings dictionary that was saved.
inline constexpr char kUserSettingsUpdatedNotification[] = "userSettingsUpdated";

class CreateQuizzingSessionWindow {
public:
    virtual ~CreateQuizzingSessionWindow() = default;
    virtual QObject *object() = 0;
    virtual QWidget *window() const = 0;
    // The course's count of earlier quizzes, which numbers the proposed quiz name.
    virtual void updateQuizCount(int64_t count) = 0;
    virtual void updatePointsPerQuestion(double points) = 0;
    // A new quiz from the form: name, number of questions, points per question, default question type.
    virtual KeloQuizV1Ptr getQuizFromModel() const = 0;
    // Busy: the progress indicator shows and nothing can be edited or pressed.
    virtual void blockUI(bool blocked) = 0;
    virtual bool isUIBlocked() const = 0;
    virtual void cleanup() = 0;
};

struct QuizzingSessionWindowArguments {
    KeloQuizV1Ptr quiz;
    KeloCoursePtr course;
    JsonDictPtr courseDictionary;
    KeloAllUserSettingsV1Ptr userSettings;
    std::optional<VantryID> sessionId;
};

class QuizzingSessionWindow {
public:
    virtual ~QuizzingSessionWindow() = default;
    virtual QObject *object() = 0;
    virtual QWidget *window() const = 0;
    // Connects the quizzing socket; "quizzingSessionStarted" or "quizzingSessionError" follows.
    virtual void initialize() = 0;
    // The dashboard's attendees window, lent for the session's life.
    virtual void updateAttendeesWindowController(LiveAttendeesWindow *attendeesWindow) = 0;
    virtual void updateIsQuizzingSessionWindowVisible(bool visible) = 0;
    // Places the companion windows relative to the toolbar window.
    virtual void updateWindowFrameOrigins() = 0;
    virtual bool getIsReconnecting() const = 0;
    virtual bool getReconnectFailed() const = 0;
    // The program is quitting (the instructor was asked already): the session is ended on the service, once
    // and without alerts, and the base station's session stopped; done runs when the service has answered,
    // whatever it said.
    virtual void endSessionForTermination(const std::function<void()> &done) { done(); }
    // Drops its windows and model and disconnects its socket.
    virtual void cleanup() = 0;
};

using CreateQuizzingSessionWindowFactory = std::function<std::unique_ptr<CreateQuizzingSessionWindow>()>;
using QuizzingSessionWindowFactory = std::function<std::unique_ptr<QuizzingSessionWindow>(
    const QuizzingSessionWindowArguments &arguments, TWDependencyResolver &resolver)>;
