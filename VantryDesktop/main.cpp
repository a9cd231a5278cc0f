// The instructor's desktop application.
#include "startup/DesktopApplication.h"
#include "startup/KeloApplication.h"
#include "startup/StartUpWarmUp.h"
#include "startup/TestControlChannel.h"

int main(int argc, char **argv)
{
    // Before anything else: the first window's fonts need it, and it takes milliseconds.
    StartUpWarmUp::beginFontConfiguration();
    KeloApplication application(argc, argv);
    // Whole-program tests drive the windows through it; nothing listens unless KELO_TEST_CONTROL is set.
    TestControlChannel::startFromEnvironment(&application);
    DesktopApplication desktop;
    if (!desktop.launch(application.arguments().mid(1)))
        return 0;
    return application.exec();
}
