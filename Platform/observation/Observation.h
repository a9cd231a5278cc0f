#pragma once
// Observation of a QObject property by key path (dotted through QObject-valued properties), driven by each
// property's change signal.

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class KeyPathObserver;

// What an observer receives. newValue is invalid when a link of the key path is absent.
struct KeyValueChange {
    QString keyPath;
    QObject *object = nullptr;
    QVariant newValue;
    QVariant oldValue;

    // Whether the change carries a new value that is present and not null.
    bool hasNewValue() const { return newValue.isValid() && !newValue.isNull(); }
};

enum class ObservingOption {
    New = 0x1, // the default; the new value is always delivered
    Old = 0x2, // also deliver the value before the change
    Initial = 0x4, // deliver the current value at once, before observe returns
    NotNull = 0x8, // skip changes whose new value is absent or null
};
Q_DECLARE_FLAGS(ObservingOptions, ObservingOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(ObservingOptions)

// Ends its observation when destroyed or when unobserve() is called; both are safe after
// the observed object or the context is gone, and unobserve() may be called twice, or from
// inside the observation's own callback.
class Observation {
public:
    Observation() = default;
    explicit Observation(KeyPathObserver *observer);
    ~Observation();
    Observation(Observation &&other) noexcept;
    Observation &operator=(Observation &&other) noexcept;
    Observation(const Observation &) = delete;
    Observation &operator=(const Observation &) = delete;

    void unobserve();
    bool isActive() const;

private:
    QPointer<KeyPathObserver> m_observer;
};

using KeyValueCallback = std::function<void(const KeyValueChange &)>;

// Calls callback whenever a property on keyPath ("a.b.c") changes its value, on the thread
// of the change signal. Every property on the path needs a NOTIFY signal; one without it
// is reported and its changes go unseen. The observation also ends when object, or context
// when given, is destroyed.
[[nodiscard]] Observation observe(QObject *object, const QString &keyPath, KeyValueCallback callback,
    ObservingOptions options = ObservingOption::New, QObject *context = nullptr);
