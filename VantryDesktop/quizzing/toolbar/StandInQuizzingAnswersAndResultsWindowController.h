/*
 * Follows the model's visibility signal by showing or closing a placeholder window, and watches
 * that window for a close, which clears the model's flag if it is still set and then runs the
 * toolbar's handler.
 */
#pragma once
// Stands for the answers-and-results window until it is built: the model's flag shows a window saying so.

#include "quizzing/toolbar/QuizzingAnswersAndResultsWindow.h"

#include <QObject>
#include <QPointer>

class StandInWindow;

class StandInQuizzingAnswersAndResultsWindowController : public QObject,
                                                         public QuizzingAnswersAndResultsWindow {
    Q_OBJECT
public:
    explicit StandInQuizzingAnswersAndResultsWindowController(TWQuizzingSessionModel *model);
    ~StandInQuizzingAnswersAndResultsWindowController() override;
    static QuizzingAnswersAndResultsWindowFactory factory();

    QWidget *window() const override;
    void setWindowWillCloseHandler(std::function<void()> handler) override
    {
        m_closeHandler = std::move(handler);
    }
    // Also run by the destructor; it disconnects the model and drops the handler before it deletes
    // the window.
    void cleanup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void visibilityChanged(bool visible);

    QPointer<TWQuizzingSessionModel> m_model;
    QPointer<StandInWindow> m_window;
    std::function<void()> m_closeHandler;
};
