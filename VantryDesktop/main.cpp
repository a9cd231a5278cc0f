// The instructor's desktop application.
#include "startup/DesktopApplication.h"
#include "startup/KeloApplication.h"
#include "startup/StartUpWarmUp.h"
#include "startup/TestControlChannel.h"

#include "dispatch/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at exit stops every thread to read it, and a thread then still on its way out can crash
    // the checker, failing a run that leaked nothing. Qt's threads that end as the process's globals go (its
    // D-Bus and proxy threads) are detached: waiting for them returns before they are gone. Registered before
    // those globals are made, this runs after they are gone and before the check.
    std::atexit([] {
        if (!ProcessEnd::awaitNamedThreadsGone(std::chrono::seconds(2)))
            std::fputs("VantryDesktop: a named thread still runs at the leak check\n", stderr);
    });
#endif
    // Before anything else: the first window's fonts need it, and it takes milliseconds.
    StartUpWarmUp::beginFontConfiguration();
    int code = 0;
    {
        KeloApplication application(argc, argv);
        // Whole-program tests drive the windows through it; nothing listens unless KELO_TEST_CONTROL is set.
        TestControlChannel::startFromEnvironment(&application);
        {
            DesktopApplication desktop;
            if (desktop.launch(application.arguments().mid(1)) && !application.hasFailed())
                code = application.exec();
            if (application.hasFailed())
                code = 1;
        }
        // The live session was ended above and the windows let go of their session sockets: a connection
        // still open (a close handshake the service never answers, an attempt during an outage) is aborted
        // now rather than waited for, the network thread is joined, the work queues run out and the main
        // queue closes. While the application object lives: a thread that posted to it as it goes would
        // call into freed memory.
        ProcessEnd::run();
    }
    return code;
}
