#pragma once
// One student of a polling session as a row of the attendees table: the id, the given and family names
// (the roster's, live/AttendeeNames), and whether the student has answered.

#include <QObject>
#include <QString>

#include <memory>

// The responded mark of the right column.
inline constexpr char16_t kRespondedCheckMark = u'\u2713';

class TWPollingSessionAttendeeAdapter;
using TWPollingSessionAttendeeAdapterPtr = std::shared_ptr<TWPollingSessionAttendeeAdapter>;

class TWPollingSessionAttendeeAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString userId READ userId CONSTANT)
    Q_PROPERTY(QString firstName READ firstName NOTIFY namesChanged)
    Q_PROPERTY(QString lastName READ lastName NOTIFY namesChanged)
    Q_PROPERTY(QString name READ name NOTIFY namesChanged)
    Q_PROPERTY(bool isResponded READ isResponded WRITE setIsResponded NOTIFY isRespondedChanged)
    Q_PROPERTY(QString respondedString READ respondedString NOTIFY isRespondedChanged)

public:
    // The values are kept as given; a null id becomes "".
    TWPollingSessionAttendeeAdapter(
        const QString &userId, const QString &firstName, const QString &lastName, bool isResponded);

    QString userId() const { return m_userId; }
    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    // The names the roster gave once it loaded, for a student who joined before.
    void setNames(const QString &firstName, const QString &lastName);
    // "last, first", the one given alone when the other is empty, "-- Not Registered --" without either.
    QString name() const;
    bool isResponded() const { return m_isResponded; }
    void setIsResponded(bool isResponded);
    // The check mark while responded, else "".
    QString respondedString() const;

signals:
    void isRespondedChanged();
    void namesChanged();

private:
    QString m_userId;
    QString m_firstName;
    QString m_lastName;
    bool m_isResponded = false;
};
