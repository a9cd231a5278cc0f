#pragma once
// The answers-and-results window as its owners drive it: the quizzing toolbar for a live session, the
// dashboard for a past one. It shows and hides with the model's isAnswersAndResultsWindowVisible and tells
// its owner when it closes.

#include <functional>
#include <memory>

class QWidget;
class TWQuizzingSessionModel;

class QuizzingAnswersAndResultsWindow {
public:
    virtual ~QuizzingAnswersAndResultsWindow() = default;
    // Null while it has no window shown.
    virtual QWidget *window() const = 0;
    // Run when the window closes, whoever closed it.
    virtual void setWindowWillCloseHandler(std::function<void()> handler) = 0;
    virtual void cleanup() = 0;
};

using QuizzingAnswersAndResultsWindowFactory
    = std::function<std::unique_ptr<QuizzingAnswersAndResultsWindow>(TWQuizzingSessionModel *model)>;
