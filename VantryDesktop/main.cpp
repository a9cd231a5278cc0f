// The instructor's desktop application.
#include "frame/DesktopApplication.h"
#include "frame/KeloApplication.h"

int main(int argc, char **argv)
{
    KeloApplication application(argc, argv);
    DesktopApplication desktop;
    if (!desktop.launch(application.arguments().mid(1)))
        return 0;
    return application.exec();
}
