#include "startup/StartUpWarmUp.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QStyle>

#include <fontconfig/fontconfig.h>

#include <future>
#include <thread>

namespace {

// The one warm-up thread. When the program ends without an application object (a later launch
// handing over to the running one), the thread is told so and waited for here, so that the
// process never ends inside the font library.
struct WarmUpThread {
    std::promise<bool> applicationMade;
    bool told = false;
    std::promise<void> fontsRead;
    std::shared_future<void> fontsReadFuture = fontsRead.get_future().share();
    std::thread thread;

    void tell(bool made)
    {
        if (!told)
            applicationMade.set_value(made);
        told = true;
    }

    ~WarmUpThread()
    {
        tell(false);
        if (thread.joinable())
            thread.join();
    }
};

WarmUpThread &warmUpThread()
{
    static WarmUpThread instance;
    return instance;
}

} // namespace

void StartUpWarmUp::beginFontConfiguration()
{
    WarmUpThread &warmUp = warmUpThread();
    if (warmUp.thread.joinable() || warmUp.told)
        return;
    warmUp.thread
        = std::thread([made = warmUp.applicationMade.get_future(), &read = warmUp.fontsRead]() mutable {
              FcInit();
              // Qt's font database reads the same configuration, so it comes after it, and needs the
              // application object.
              if (made.get())
                  QFontDatabase::families();
              read.set_value();
          });
}

void StartUpWarmUp::waitForFonts()
{
    WarmUpThread &warmUp = warmUpThread();
    // Without the application object the thread stops after the configuration: nothing to wait for.
    if (warmUp.thread.joinable() && warmUp.told)
        warmUp.fontsReadFuture.wait();
}

void StartUpWarmUp::readStyleIcons()
{
    QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
}

StartUpWarmUp::StartUpWarmUp()
{
    beginFontConfiguration();
    warmUpThread().tell(true);
}

StartUpWarmUp::~StartUpWarmUp()
{
    WarmUpThread &warmUp = warmUpThread();
    if (warmUp.thread.joinable())
        warmUp.thread.join();
}
