#include "frame/DesktopApplication.h"

#include "frame/FrameLog.h"
#include "frame/MainWindow.h"

#include <QApplication>

DesktopApplication::DesktopApplication(QObject *parent)
    : QObject(parent)
{
    QApplication::setQuitOnLastWindowClosed(false);
}

DesktopApplication::~DesktopApplication()
{
    delete m_mainWindow;
}

void DesktopApplication::start()
{
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow;
        connect(m_mainWindow, &MainWindow::quitRequested, this, &DesktopApplication::quit);
    }
    m_mainWindow->show();
}

void DesktopApplication::quit()
{
    // Quitting closes the open windows, and closing the main window asks to quit: once is enough.
    if (m_quitting)
        return;
    m_quitting = true;
    qCInfo(lcKeloFrame, "Quitting");
    QCoreApplication::quit();
}
