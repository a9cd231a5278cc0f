#pragma once
// The lists of one polling session's results windows collection: its results windows in order of
// creation, the target-grading windows opened from them, the one scoring settings window while it is
// open, the session, and the owner whose window the first results window is placed by.

#include "results/window/TWResultsSessionSource.h"
#include "results/window/TWSessionSettingsWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class TWResultsWindowController;
class TWTargetGradingWindowController;

class TWResultsWindowsCollectionModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    TWResultsSessionSourcePtr pollingSessionModel() const { return m_pollingSessionModel; }
    void setPollingSessionModel(const TWResultsSessionSourcePtr &model) { m_pollingSessionModel = model; }
    // The owner (the live session's toolbar or the dashboard) and its window.
    QObject *parentController() const { return m_parentController; }
    void setParentController(QObject *controller) { m_parentController = controller; }
    QWidget *parentWindow() const { return m_parentWindow; }
    void setParentWindow(QWidget *window) { m_parentWindow = window; }

    QList<TWResultsWindowController *> &resultsWindows() { return m_resultsWindows; }
    const QList<TWResultsWindowController *> &resultsWindows() const { return m_resultsWindows; }
    QList<TWTargetGradingWindowController *> &targetGradingWindows() { return m_targetGradingWindows; }
    const QList<TWTargetGradingWindowController *> &targetGradingWindows() const
    {
        return m_targetGradingWindows;
    }
    TWSessionSettingsWindow *sessionSettingsController() const { return m_sessionSettingsController.get(); }
    std::unique_ptr<TWSessionSettingsWindow> &sessionSettingsControllerSlot()
    {
        return m_sessionSettingsController;
    }

    // Drops the session.
    void cleanup() { m_pollingSessionModel.reset(); }

private:
    TWResultsSessionSourcePtr m_pollingSessionModel;
    QPointer<QObject> m_parentController;
    QPointer<QWidget> m_parentWindow;
    QList<TWResultsWindowController *> m_resultsWindows;
    QList<TWTargetGradingWindowController *> m_targetGradingWindows;
    std::unique_ptr<TWSessionSettingsWindow> m_sessionSettingsController;
};
