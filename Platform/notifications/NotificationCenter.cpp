/*
 * Keeps registrations in the order they were made and matches each post against them by name and
 * sender. A post on the main thread goes straight to deliver(), while one from another thread is
 * queued and reaches it later. Removal both takes a registration off the list and marks it
 * inactive, which is how a delivery already under way learns of it. No lock guards the list, so it
 * must be changed on the main thread only.
 */
#include "NotificationCenter.h"

#include "dispatch/MainQueue.h"
#include "dispatch/MainQueueEnd.h"

#include <QThread>

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(
    QObject *observer, const QString &name, const QObject *sender, Handler handler)
{
    if (observer == nullptr || !handler)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    // Kept for comparison only, never dereferenced: the QPointer turns null once the observer is
    // destroyed, and removeObserver could then no longer match by it.
    registration->observerKey = observer;
    registration->name = name;
    registration->sender = sender;
    // Stored apart from the sender because a filtered sender that dies also reads as null;
    // deliver() needs to tell the two cases apart.
    registration->anySender = sender == nullptr;
    registration->handler = std::move(handler);
    m_registrations.append(registration);
}

void NotificationCenter::observeOnlyFrom(
    QObject *observer, const QString &name, std::initializer_list<const QObject *> senders, Handler handler)
{
    // Clearing the name first makes a repeated call replace the senders rather than add to them.
    // With senders a, null and b, two registrations result.
    removeObserver(observer, name);
    for (const QObject *sender : senders)
        if (sender != nullptr)
            addObserver(observer, name, sender, handler);
}

void NotificationCenter::removeObserver(const QObject *observer)
{
    removeIf([observer](const Registration &r) { return r.observerKey == observer; });
}

void NotificationCenter::removeObserver(const QObject *observer, const QString &name, const QObject *sender)
{
    removeIf([&](const Registration &r) {
        // A null sender here matches all the observer's registrations for the name, those filtered
        // on one sender included.
        return r.observerKey == observer && r.name == name
            && (sender == nullptr || r.sender.data() == sender);
    });
}

void NotificationCenter::removeIf(const std::function<bool(const Registration &)> &matches)
{
    // Deactivating first keeps a post that is running from calling a removed observer.
    m_registrations.removeIf([&](const RegistrationPtr &r) {
        if (!matches(*r))
            return false;
        r->active = false;
        return true;
    });
}

void NotificationCenter::post(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    Notification notification { name, sender, userInfo };
    // Through the main queue, never to the application object itself: that may be going as the program ends.
    if (MainQueueEnd::mainThread() != nullptr && !MainQueue::isCurrent()) {
        QPointer<QObject> guard(sender);
        // Tells a post made without a sender, which is still delivered, from one whose sender died
        // while it waited in the queue.
        const bool hadSender = sender != nullptr;
        MainQueue::async([this, notification, guard, hadSender]() mutable {
            // A sender gone before delivery would leave observers a dangling pointer.
            if (hadSender && guard.isNull())
                return;
            deliver(notification);
        });
        return;
    }
    deliver(notification);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Registrations whose observer or filtered sender died are dropped, never called.
    removeIf(
        [](const Registration &r) { return r.observer.isNull() || (!r.anySender && r.sender.isNull()); });

    // Handlers may add, remove or post again while the loop runs, so it walks a copy and not the
    // list they change.
    const QList<RegistrationPtr> snapshot = m_registrations;
    for (const RegistrationPtr &registration : snapshot) {
        // Checked again for each registration, since an earlier handler of this post may have
        // removed or destroyed the observer.
        if (!registration->active || registration->observer.isNull()
            || registration->name != notification.name)
            continue;
        if (!registration->anySender && registration->sender.data() != notification.object)
            continue;
        // The snapshot keeps the registration alive should its handler remove it.
        registration->handler(notification);
    }
}

int NotificationCenter::observerCount() const
{
    int count = 0;
    for (const RegistrationPtr &registration : m_registrations) {
        if (!registration->observer.isNull())
            ++count;
    }
    return count;
}

int NotificationCenter::registrationCount() const
{
    return int(m_registrations.size());
}
