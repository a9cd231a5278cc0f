#pragma once
// The application's own lifetime: it starts the first window and quits only through quit(),
// never because its last window closed (windows come and go while it runs).

#include "frame/MainWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "frame/SingleInstance.h"
#include "frame/TWAppDelegate.h"

class StartUpWarmUp;

class DesktopApplication : public QObject {
    Q_OBJECT
public:
    // Needs the QApplication to exist already.
    explicit DesktopApplication(QObject *parent = nullptr);
    ~DesktopApplication() override;

    // Opens the skeleton's main window (kept for the tests of quitting).
    void start();
    // The program's start: a later launch's arguments go to the running instance (false: this process
    // should end at once); otherwise start-up runs with arguments, the program name left out.
    bool launch(const QStringList &arguments);
    TWAppDelegate *appDelegate() const { return m_appDelegate; }
    MainWindow *mainWindow() const { return m_mainWindow; }

public slots:
    // The one way out: the Quit action, and closing the main or login window, come here. The login
    // window may refuse (a live session asks first).
    void quit();
    // Quits without asking (start-up could not go on).
    void terminate(int exitCode);

private:
    void receiveLaunch(const QStringList &arguments);

    QPointer<MainWindow> m_mainWindow;
    QPointer<TWAppDelegate> m_appDelegate;
    QPointer<SingleInstance> m_singleInstance;
    bool m_quitting = false;
    std::unique_ptr<StartUpWarmUp> m_warmUp;
};
