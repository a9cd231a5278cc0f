#pragma once
// The answers-and-results window as the quizzing toolbar drives it: it shows and hides with the model's
// isAnswersAndResultsWindowVisible and tells the toolbar when it closes. Until the window is built a
// stand-in says so.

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
