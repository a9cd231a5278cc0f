// The instructor's desktop application.
#include "frame/DesktopApplication.h"
#include "frame/telemetry/TWFennic.h"

#include "bundle/BundleInfo.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TWFennic::startSession(BundleInfo::shortVersionString());
    DesktopApplication desktop;
    desktop.start();
    return application.exec();
}
