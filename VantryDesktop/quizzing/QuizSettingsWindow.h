#pragma once
// The quiz settings sheet as the answers-and-results window drives it: the answers window makes it for its
// session's model, shows it application-modal and hears when it closes, whoever closed it.

#include <functional>
#include <memory>

class QWidget;
class TWQuizzingSessionModel;

class QuizSettingsWindow {
public:
    virtual ~QuizSettingsWindow() = default;
    virtual QWidget *window() const = 0;
    // Run once when the sheet closes (saved, cancelled or its close button).
    virtual void setWindowWillCloseHandler(std::function<void()> handler) = 0;
};

using QuizSettingsWindowFactory
    = std::function<std::unique_ptr<QuizSettingsWindow>(TWQuizzingSessionModel *model)>;
