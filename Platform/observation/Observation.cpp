/*
 * A movable handle with a weak pointer to a KeyPathObserver, which deletes itself and may go first
 * when the object or context dies. observe() creates the observer, ties it to the context, wraps
 * it in the handle and then starts it.
 */
#include "Observation.h"

#include "KeyPathObserver.h"

Observation::Observation(KeyPathObserver *observer)
    : m_observer(observer)
{
}

Observation::~Observation()
{
    unobserve();
}

Observation::Observation(Observation &&other) noexcept
    : m_observer(std::move(other.m_observer))
{
    other.m_observer.clear();
}

Observation &Observation::operator=(Observation &&other) noexcept
{
    if (this != &other) {
        unobserve();
        m_observer = std::move(other.m_observer);
        other.m_observer.clear();
    }
    return *this;
}

void Observation::unobserve()
{
    KeyPathObserver *observer = m_observer.data();
    // Cleared before stop(), which may only schedule the deletion; isActive() would otherwise stay
    // true until the observer is really gone.
    m_observer.clear();
    if (observer != nullptr)
        observer->stop();
}

bool Observation::isActive() const
{
    return !m_observer.isNull();
}

Observation observe(QObject *object, const QString &keyPath, KeyValueCallback callback,
    ObservingOptions options, QObject *context)
{
    if (object == nullptr || keyPath.isEmpty() || !callback)
        return {};
    auto *observer = new KeyPathObserver(object, keyPath, std::move(callback), options);
    if (context != nullptr)
        QObject::connect(context, &QObject::destroyed, observer, &KeyPathObserver::stop);
    Observation observation(observer);
    // Comes last because it may run the callback: if that destroys the object or context, the
    // connections that end the observation are already in place.
    observer->start();
    return observation;
}
