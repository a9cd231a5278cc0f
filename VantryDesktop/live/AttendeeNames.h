#pragma once
// The names the live sessions' attendee lists show. A join announces a student by one string, which cannot
// tell where the given names end and the family name begins ("Mary Ann Smith"): the given and family names
// come from the course's roster, where the service keeps them apart. A student the roster does not know keeps
// the announced name whole. Every list of students shows a student without a name as the roster does.
//
// Main thread only.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FacilitatorCredentialedRestApi;
class KeloRoster;

// What the roster shows for a student without a name.
inline constexpr char kAttendeeNotRegisteredName[] = "-- Not Registered --";

struct AttendeeName {
    QString firstName;
    QString lastName;
};

class AttendeeNames {
public:
    // "Last, First"; the one given alone when the other is empty; without either, the roster's
    // "-- Not Registered --".
    static QString displayName(const QString &firstName, const QString &lastName);

    // The roster's names of the user (its id in any case); a user the roster does not know (or no roster yet)
    // has the announced name, trimmed, whole as its given name.
    AttendeeName nameOf(const QString &userId, const QString &announcedName) const;
    bool knows(const QString &userId) const;
    void setRoster(const KeloRoster &roster);

    // Asks the service for the course's roster and takes its names; then done runs, on the main thread and
    // only while context lives. A failure is logged and leaves the names as they were (done does not run).
    void loadRoster(const std::shared_ptr<FacilitatorCredentialedRestApi> &api, const QString &courseId,
        QObject *context, std::function<void()> done);

private:
    // By case-folded user id; shared with a load under way, which may end after this object moved.
    std::shared_ptr<QHash<QString, AttendeeName>> m_byUser = std::make_shared<QHash<QString, AttendeeName>>();
};
