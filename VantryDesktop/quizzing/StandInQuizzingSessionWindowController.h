#pragma once
// Stands for the live quizzing session window until it is built: a small window naming the quiz, whose
// session counts as started as soon as it is told to connect, and whose End Quiz button ends it.

#include "quizzing/QuizzingWindows.h"

#include <QObject>
#include <QPointer>

class StandInWindow;

class StandInQuizzingSessionWindowController : public QObject, public QuizzingSessionWindow {
    Q_OBJECT
public:
    explicit StandInQuizzingSessionWindowController(const QuizzingSessionWindowArguments &arguments);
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

private:
    QPointer<StandInWindow> m_window;
    AttendeesWindow *m_attendeesWindow = nullptr;
};
