#include "startup/KeloApplication.h"

#include "startup/TWAppDelegate.h"

#include "bundle/BundleInfo.h"
#include "widgets/TWDefaultButtonKey.h"

#include <exception>

KeloApplication::KeloApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // What the desktop shows for the program (window titles, the task bar, the dock of a desktop that
    // has one) is the application's name, not the file name. Its stored files do not follow these names:
    // their paths are the generic locations with the bundle identifier.
    setApplicationDisplayName(BundleInfo::bundleName());
    // The installed desktop entry (resources/kelo.desktop.in), which also declares the kelo: address handler.
    setDesktopFileName(QStringLiteral("kelo"));
    // Every window's default button takes Return, whether it is a dialog or a plain window made one.
    TWDefaultButtonKey::install();
}

bool KeloApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &exception) {
        TWAppDelegate::reportUncaughtException(&exception);
    } catch (...) {
        TWAppDelegate::reportUncaughtException(nullptr);
    }
    // Ends the event loops, a modal one too; main then ends the process through its end step. Never the C
    // library's exit here: the application object on main's stack, the network thread and the work queues
    // would meet its static destructors. Before the event loop (while the program starts), main sees the
    // failure and does not enter it.
    m_failed = true;
    QCoreApplication::exit(1);
    return false;
}
