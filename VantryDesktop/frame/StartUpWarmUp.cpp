#include "frame/StartUpWarmUp.h"

#include <QFontDatabase>
#include <QImageReader>

#include <fontconfig/fontconfig.h>

#include <future>

namespace {

// Waited for at exit if still running, so that the process never ends inside the library.
std::shared_future<void> &fontConfiguration()
{
    static std::shared_future<void> reading;
    return reading;
}

} // namespace

void StartUpWarmUp::beginFontConfiguration()
{
    if (!fontConfiguration().valid())
        fontConfiguration() = std::async(std::launch::async, [] { FcInit(); }).share();
}

StartUpWarmUp::StartUpWarmUp()
    : m_thread(QThread::create([] {
        // The font database reads the same configuration: it waits rather than read it twice.
        if (fontConfiguration().valid())
            fontConfiguration().wait();
        QFontDatabase::families();
        QImageReader::supportedImageFormats();
    }))
{
    m_thread->start();
}

StartUpWarmUp::~StartUpWarmUp()
{
    m_thread->wait();
}
