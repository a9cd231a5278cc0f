/*
 * Keeps one student's names and answered state, emits only on a real change, and derives the texts
 * for the table from the stored fields on each call.
 */
#include "session/attendees/TWPollingSessionAttendeeAdapter.h"

#include "live/AttendeeNames.h"

TWPollingSessionAttendeeAdapter::TWPollingSessionAttendeeAdapter(
    const QString &userId, const QString &firstName, const QString &lastName, bool isResponded)
    : m_userId(userId.isNull() ? QStringLiteral("") : userId)
    , m_firstName(firstName)
    , m_lastName(lastName)
    , m_isResponded(isResponded)
{
}

void TWPollingSessionAttendeeAdapter::setNames(const QString &firstName, const QString &lastName)
{
    // Both names are compared and stored before the single signal, so a slot never sees a new
    // first name beside an old last name.
    if (m_firstName == firstName && m_lastName == lastName)
        return;
    m_firstName = firstName;
    m_lastName = lastName;
    emit namesChanged();
}

QString TWPollingSessionAttendeeAdapter::name() const
{
    return AttendeeNames::displayName(m_firstName, m_lastName);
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
    // The text has no signal of its own; it refreshes with isRespondedChanged().
    return m_isResponded ? QString(QChar(kRespondedCheckMark)) : QStringLiteral("");
}
