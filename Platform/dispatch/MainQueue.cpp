#include "dispatch/MainQueue.h"

#include "dispatch/SoftAssert.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcPlatformDispatch, "platform.dispatch", QtInfoMsg)

void MainQueue::async(std::function<void()> work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!KELO_SOFT_ASSERT(lcPlatformDispatch(), application != nullptr))
        return;
    // Events posted to one receiver from one thread are delivered in the order they were posted.
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

void MainQueue::async(QObject *context, std::function<void()> work)
{
    async([guard = QPointer<QObject>(context), work = std::move(work)] {
        if (guard)
            work();
    });
}

bool MainQueue::isCurrent()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}
