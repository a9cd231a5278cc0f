// Every test program runs with a Qt application object so that event loops,
// timers, queued calls and the network classes behave as in the application,
// and ends as the application does (ProcessEnd), while that object lives.
#include "dispatch/ProcessEnd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
        // A test may end with a socket open and a reply on its way: its threads stop here, not while the
        // application object goes.
        ProcessEnd::run();
    }
    return code;
}
