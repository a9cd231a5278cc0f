#pragma once
// Named notifications with a sender and a dictionary payload, delivered synchronously on the main thread to
// observers in the order they registered.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <memory>

// One posted notification as its observers receive it.
struct Notification {
    QString name;
    QObject *object = nullptr;
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // The process-wide centre that every window and model posts to.
    static NotificationCenter &defaultCenter();

    // Calls handler for each post of name whose sender is sender, or of any sender when
    // sender is null. The registration ends with removeObserver(observer), or by itself
    // when the observer or the filtered sender is destroyed. Main thread only.
    void addObserver(QObject *observer, const QString &name, const QObject *sender, Handler handler);
    // Ends the registrations of observer for name, then calls handler for each post of name by one of
    // senders. A null sender here is skipped, never any sender: with none left, nothing is observed.
    // For an observer that takes its news from the objects of its own session or window only.
    void observeOnlyFrom(QObject *observer, const QString &name,
        std::initializer_list<const QObject *> senders, Handler handler);
    // Ends every registration of observer, for every name and sender.
    void removeObserver(const QObject *observer);
    // Ends the registrations of observer for name (and sender, when given).
    void removeObserver(const QObject *observer, const QString &name, const QObject *sender = nullptr);

    // Calls every matching observer before it returns. An observer removed by an earlier
    // handler of the same post is not called; one added during the post waits for the next.
    // A post from another thread is handed to the main thread and delivered there later.
    void post(const QString &name, QObject *sender = nullptr, const QVariantMap &userInfo = {});

    // The registrations whose observer lives.
    int observerCount() const;
    // Every registration held, those of an observer or sender already gone included: a post drops
    // those, so an object that forgot to remove itself shows here until the next post.
    int registrationCount() const;

private:
    struct Registration {
        QPointer<QObject> observer;
        const QObject *observerKey = nullptr;
        QString name;
        QPointer<const QObject> sender;
        bool anySender = true;
        Handler handler;
        bool active = true;
    };
    using RegistrationPtr = std::shared_ptr<Registration>;

    void deliver(const Notification &notification);
    void removeIf(const std::function<bool(const Registration &)> &matches);

    QList<RegistrationPtr> m_registrations;
};
