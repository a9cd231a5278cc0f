// The instructor's desktop application.
#include "startup/DesktopApplication.h"
#include "startup/KeloApplication.h"
#include "startup/StartUpWarmUp.h"
#include "startup/TestControlChannel.h"

#include "websocket/KWWebSocket.h"

int main(int argc, char **argv)
{
    // Before anything else: the first window's fonts need it, and it takes milliseconds.
    StartUpWarmUp::beginFontConfiguration();
    int code = 0;
    {
        KeloApplication application(argc, argv);
        // Whole-program tests drive the windows through it; nothing listens unless KELO_TEST_CONTROL is set.
        TestControlChannel::startFromEnvironment(&application);
        DesktopApplication desktop;
        if (desktop.launch(application.arguments().mid(1)))
            code = application.exec();
    }
    // The session sockets were let go as the windows went, the last of them maybe by the application's thread
    // pool as it finished: their streams are closed and gone before the process is.
    if (!KWWebSocket::finishPendingNetworkWork(std::chrono::seconds(2)))
        qWarning("The session's connections were not closed within 2 s of the end; the program ends anyway");
    return code;
}
