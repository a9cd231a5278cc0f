// Test programs with widgets need a QApplication, not the plain application object of the other
// test programs; linked as an object, this main is taken before the one in the support library.
// It ends as the application does (ProcessEnd), while that object lives.
#include "dispatch/ProcessEnd.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Offscreen unless told otherwise, also when CTest lists the tests: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int code = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
        ProcessEnd::run();
    }
    return code;
}
