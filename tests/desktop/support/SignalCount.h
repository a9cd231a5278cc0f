#pragma once
// Counts the emissions of one signal of an object, for tests that check who is told of a change.

#include <QObject>

class SignalCount {
public:
    template <typename Object, typename Signal> SignalCount(Object *object, Signal signal)
    {
        QObject::connect(object, signal, object, [this] { ++m_count; });
    }
    qsizetype size() const { return m_count; }
    void clear() { m_count = 0; }

private:
    qsizetype m_count = 0;
};
