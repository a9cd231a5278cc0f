/*
 * Looks up students' given and family names by user id and forms the text a list shows.
 * setRoster() and loadRoster() fill one hash, which nameOf() and knows() read, with ids
 * case-folded on both sides. The loading callback shares ownership of that hash and does not touch
 * the object that started it.
 */
#include "live/AttendeeNames.h"

#include "core/VantryID.h"
#include "records/KeloRoster.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "dispatch/MainQueue.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcAttendeeNames, "kelo.live.names")
} // namespace

QString AttendeeNames::displayName(const QString &firstName, const QString &lastName)
{
    const QString first = firstName.trimmed();
    const QString last = lastName.trimmed();
    if (first.isEmpty() && last.isEmpty())
        return QString::fromLatin1(kAttendeeNotRegisteredName);
    if (last.isEmpty())
        return first;
    if (first.isEmpty())
        return last;
    return QStringLiteral("%1, %2").arg(last, first);
}

// An announced "Mary Ann Smith" comes back with an empty family name, so displayName() shows it
// unchanged, without a comma.
AttendeeName AttendeeNames::nameOf(const QString &userId, const QString &announcedName) const
{
    const auto found = m_byUser->constFind(userId.toCaseFolded());
    if (found != m_byUser->cend())
        return *found;
    return { announcedName.trimmed(), QString() };
}

bool AttendeeNames::knows(const QString &userId) const
{
    return m_byUser->contains(userId.toCaseFolded());
}

// Adds to the names already there: a student listed again gets the new names, and one absent from
// this roster keeps the old ones. Students without an id are skipped, as they could not be looked
// up.
void AttendeeNames::setRoster(const KeloRoster &roster)
{
    for (const KeloParticipantPtr &student : roster.participants()) {
        if (student == nullptr || student->identifier().isEmpty())
            continue;
        m_byUser->insert(student->identifier().toCaseFolded(), { student->firstName(), student->lastName() });
    }
}

void AttendeeNames::loadRoster(const std::shared_ptr<FacilitatorCredentialedRestApi> &api,
    const QString &courseId, QObject *context, std::function<void()> done)
{
    // A course id that is not an identifier ends the call here, before a request is made.
    const std::optional<VantryID> identifier = VantryID::identifierFromString(courseId);
    if (api == nullptr || !identifier) {
        qCWarning(lcAttendeeNames, "The attendees' names stay as announced: %s",
            api == nullptr ? "not signed in" : "the session has no course");
        return;
    }
    api->rosterWithCourseID(*identifier,
        MainQueue::bound(context,
            [names = m_byUser, done = std::move(done)](
                const KeloRosterPtr &roster, const VantryError &error) {
                if (error || roster == nullptr) {
                    qCWarning(lcAttendeeNames,
                        "The roster did not load; the attendees' names stay as announced: %s",
                        qUtf8Printable(error.localizedDescription()));
                    return;
                }
                // A temporary object lets setRoster() do the skipping and case-folding here too.
                // Its entries are then merged into the shared hash before done runs, so done
                // already sees the new names.
                AttendeeNames loaded;
                loaded.setRoster(*roster);
                names->insert(*loaded.m_byUser);
                if (done)
                    done();
            }));
}
