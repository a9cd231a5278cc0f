// Returns from main while an item of a serial queue is still running. The item formats a date, as
// the session socket's signing does, and says so when it is done: the application's end must wait
// for it rather than tear the locale and calendar data down under it.
#include "dispatch/KWSerialQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
std::atomic<bool> g_started = false;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto queue = KWSerialQueue::create(QStringLiteral("exit"));
    queue->async([] {
        g_started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QString date = QLocale::c().toString(
            QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        std::printf("finished %s\n", qPrintable(date));
        std::fflush(stdout);
    });
    while (!g_started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}
