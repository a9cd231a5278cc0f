/*
 * Catches exceptions that escape event handlers, reports them and ends the event loop.
 */
#include "frame/KeloApplication.h"

#include "frame/TWAppDelegate.h"

#include <exception>

KeloApplication::KeloApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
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
    // Resolves to QCoreApplication::exit, which returns after asking the loop to end with code 1.
    exit(1);
    return false;
}
