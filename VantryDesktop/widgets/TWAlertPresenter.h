#pragma once
// The application's alerts: every confirmation and error that goes through AlertPresenter shows in the
// application's own alert window (its layout, icon and button row), titled with the application's name.
// An alert with more than two buttons, which that window cannot hold, shows in a message box made to look
// alike. The frame installs the one presenter at start-up (AlertPresenter::setApplicationPresenter); tests
// still put their scripted double in its place, and unattended runs still answer by themselves.

#include "alerts/AlertPresenter.h"

#include <functional>
#include <memory>

class QDialog;
class QMessageBox;
class QWidget;
class TWAlertWindowController;

class TWAlertPresenter : public AlertPresenter {
public:
    // Called with each alert's window once it is up and waiting, before the answer; tests answer
    // through it.
    using ShownHandler = std::function<void(QDialog *window)>;

    int runModal(const Alert &alert) override;

    // The title of every alert window: the application's name.
    static QString windowTitle();
    // The presenter the frame installs.
    static TWAlertPresenter &shared();
    static void install();

    void setShownHandler(ShownHandler handler) { m_shownHandler = std::move(handler); }

    // The alert window for an alert of one or two buttons, not yet shown; answered gets the index of the
    // button pressed.
    static std::unique_ptr<TWAlertWindowController> alertWindowFor(
        const Alert &alert, const std::function<void(int)> &answered);
    // The level an alert window opens at: its own, or that of a window shown above the normal ones if higher.
    static int levelAboveShownWindows(const QWidget *alertWindow, int level);

    // The message box for an alert of more than two buttons, not yet shown.
    static std::unique_ptr<QMessageBox> messageBoxFor(const Alert &alert);

private:
    int runInAlertWindow(const Alert &alert);
    int runInMessageBox(const Alert &alert);
    // Shows window modally over the window that opened it and waits; it closes by itself when the alert's
    // question goes away.
    void exec(QDialog *window, const Alert &alert);

    ShownHandler m_shownHandler;
};
