#pragma once
// Calls back on each event of one kind that an object receives, for as long as the spy lives: for what
// leaves no state to read, such as a window raised.

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

class EventSpy : public QObject {
public:
    EventSpy(QObject *watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};
