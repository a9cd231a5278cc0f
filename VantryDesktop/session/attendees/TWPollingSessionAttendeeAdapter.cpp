#include "session/attendees/TWPollingSessionAttendeeAdapter.h"

TWPollingSessionAttendeeAdapter::TWPollingSessionAttendeeAdapter(
    const QString &userId, const QString &firstName, const QString &lastName, bool isResponded)
    : m_userId(userId.isNull() ? QStringLiteral("") : userId)
    , m_firstName(firstName)
    , m_lastName(lastName)
    , m_isResponded(isResponded)
{
}

QString TWPollingSessionAttendeeAdapter::name() const
{
    if (m_lastName.isEmpty())
        return m_firstName.isNull() ? QStringLiteral("") : m_firstName;
    return m_lastName + QStringLiteral(", ") + m_firstName;
}

void TWPollingSessionAttendeeAdapter::setIsResponded(bool isResponded)
{
    if (m_isResponded == isResponded)
        return;
    m_isResponded = isResponded;
    emit isRespondedChanged();
}

QString TWPollingSessionAttendeeAdapter::respondedString() const
{
    return m_isResponded ? QString(QChar(kRespondedCheckMark)) : QStringLiteral("");
}
