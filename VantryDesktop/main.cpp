// The instructor's desktop application.
#include "frame/DesktopApplication.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    DesktopApplication desktop;
    desktop.start();
    return application.exec();
}
