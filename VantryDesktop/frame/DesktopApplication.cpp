#include "frame/DesktopApplication.h"

#include "frame/FrameLog.h"
#include "frame/SingleInstance.h"
#include "frame/StartUpWarmUp.h"
#include "frame/TWAppDelegate.h"

#include <QApplication>

DesktopApplication::DesktopApplication(QObject *parent)
    : QObject(parent)
{
    QApplication::setQuitOnLastWindowClosed(false);
}

DesktopApplication::~DesktopApplication()
{
    m_warmUp.reset();
}

bool DesktopApplication::launch(const QStringList &arguments)
{
    m_singleInstance = new SingleInstance(SingleInstance::defaultName(), this);
    if (m_singleInstance->forwardOrListen(arguments)) {
        qCInfo(lcKeloFrame, "Handed the launch to the running instance");
        return false;
    }
    connect(m_singleInstance, &SingleInstance::launched, this, &DesktopApplication::receiveLaunch);
    // The first windows' fonts and pictures are read beside the steps before them.
    m_warmUp = std::make_unique<StartUpWarmUp>();
    m_appDelegate = new TWAppDelegate(this);
    m_appDelegate->setWindowFactories(StartUpWindowFactories::standard(m_appDelegate, [this] { quit(); }));
    connect(m_appDelegate, &TWAppDelegate::terminateRequested, this, &DesktopApplication::terminate);
    m_appDelegate->applicationWillFinishLaunching();
    // An address the program was started with arrives before launch finishes, as the platform's
    // handler (the .desktop entry's %u) passes it.
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("kelo:"), Qt::CaseInsensitive))
            m_appDelegate->handleKeloProtocolUrl(argument);
    }
    m_appDelegate->applicationDidFinishLaunching(arguments);
    return true;
}

void DesktopApplication::receiveLaunch(const QStringList &arguments)
{
    if (m_appDelegate == nullptr)
        return;
    bool hadAddress = false;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("kelo:"), Qt::CaseInsensitive)) {
            hadAddress = true;
            m_appDelegate->handleKeloProtocolUrl(argument);
        }
    }
    if (!hadAddress)
        m_appDelegate->applicationShouldHandleReopen(false);
}

void DesktopApplication::quit()
{
    // Quitting closes the open windows, and closing the login form asks to quit: once is enough.
    if (m_quitting)
        return;
    if (m_appDelegate != nullptr && !m_appDelegate->applicationShouldTerminate())
        return;
    terminate(0);
}

void DesktopApplication::terminate(int exitCode)
{
    if (m_quitting)
        return;
    m_quitting = true;
    qCInfo(lcKeloFrame, "Quitting");
    if (m_appDelegate != nullptr)
        m_appDelegate->applicationWillTerminate();
    QCoreApplication::exit(exitCode);
}
