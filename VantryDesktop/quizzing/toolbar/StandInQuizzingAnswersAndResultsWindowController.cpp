#include "quizzing/toolbar/StandInQuizzingAnswersAndResultsWindowController.h"

#include "quizzing/model/TWQuizzingSessionModel.h"
#include "widgets/StandInWindow.h"

#include <QEvent>

StandInQuizzingAnswersAndResultsWindowController::StandInQuizzingAnswersAndResultsWindowController(
    TWQuizzingSessionModel *model)
    : m_model(model)
{
    if (m_model)
        connect(m_model, &TWQuizzingSessionModel::isAnswersAndResultsWindowVisibleChanged, this,
            &StandInQuizzingAnswersAndResultsWindowController::visibilityChanged);
}

StandInQuizzingAnswersAndResultsWindowController::~StandInQuizzingAnswersAndResultsWindowController()
{
    cleanup();
}

QuizzingAnswersAndResultsWindowFactory StandInQuizzingAnswersAndResultsWindowController::factory()
{
    return [](TWQuizzingSessionModel *model) -> std::unique_ptr<QuizzingAnswersAndResultsWindow> {
        return std::make_unique<StandInQuizzingAnswersAndResultsWindowController>(model);
    };
}

QWidget *StandInQuizzingAnswersAndResultsWindowController::window() const
{
    return m_window;
}

void StandInQuizzingAnswersAndResultsWindowController::visibilityChanged(bool visible)
{
    if (visible) {
        StandInWindow::showNotBuiltYet(m_window, QStringLiteral("The answers and results window"));
        if (m_window)
            m_window->installEventFilter(this);
    } else if (m_window) {
        m_window->close();
    }
}

void StandInQuizzingAnswersAndResultsWindowController::cleanup()
{
    if (m_model)
        m_model->disconnect(this);
    m_model = nullptr;
    m_closeHandler = nullptr;
    delete m_window.data();
}

bool StandInQuizzingAnswersAndResultsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the window's last events come while it is being destroyed, when the guarded
    // pointer can no longer be read as what it points to.
    if (event->type() == QEvent::Close && watched == m_window) {
        // Closed by its own controls: the flag follows, so a reconnect does not bring it back.
        if (m_model && m_model->isAnswersAndResultsWindowVisible()) {
            const QSignalBlocker blocker(m_model);
            m_model->setIsAnswersAndResultsWindowVisible(false);
        }
        if (m_closeHandler)
            m_closeHandler();
    }
    return QObject::eventFilter(watched, event);
}
