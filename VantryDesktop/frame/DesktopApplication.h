#pragma once
// The application's own lifetime: it starts the first window and quits only through quit(),
// never because its last window closed (windows come and go while it runs).

#include "frame/MainWindow.h"

#include <QObject>
#include <QPointer>

class DesktopApplication : public QObject {
    Q_OBJECT
public:
    // Needs the QApplication to exist already.
    explicit DesktopApplication(QObject *parent = nullptr);
    ~DesktopApplication() override;

    // Opens the first window.
    void start();
    MainWindow *mainWindow() const { return m_mainWindow; }

public slots:
    // The one way out: the Quit action, and closing the main window, come here.
    void quit();

private:
    QPointer<MainWindow> m_mainWindow;
    bool m_quitting = false;
};
