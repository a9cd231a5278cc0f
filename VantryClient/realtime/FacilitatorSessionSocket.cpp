/*
 * Turns batches of pushed session events into typed delegate calls. A batch enters through
 * notifiyDelegateForResource, which picks one handler by resource name; the handler decodes the
 * bodies with the file-local helpers and passes the result to reportLastIdentifier or reportList.
 * Those two make the delegate calls and drop empty results, so the handlers need no checks of
 * their own. The code here keeps no state between batches.
 */
#include "realtime/FacilitatorSessionSocket.h"

#include "core/RecordConventions.h"
#include "realtime/RealtimeLog.h"

#include <functional>

namespace {

// The body of a pushed event as a JSON tree; nothing when it has none or it is not JSON. The
// socket read it ahead, off the main thread.
JsonValue bodyTree(const VantryResponsePtr &response)
{
    return response->takeBodyTree();
}

// The identifier under `key` of the body's object, if the body is one and holds it.
std::optional<VantryID> identifierInBody(const VantryResponsePtr &response, const char *key)
{
    // Null for a missing body and for a list or scalar alike, so callers see one "no identifier"
    // outcome.
    const JsonDictPtr object = bodyTree(response).toDictionary();
    if (!object)
        return std::nullopt;
    return RecordConventions::readIdentifier(object->value(QLatin1String(key)));
}

// Keeps event order and does not remove duplicates: bodies with userId A, no userId, then A again
// give the list A, A.
QList<VantryID> identifiers(const QList<VantryResponsePtr> &responses, const char *key)
{
    QList<VantryID> ids;
    for (const VantryResponsePtr &response : responses) {
        if (const std::optional<VantryID> id = identifierInBody(response, key))
            ids.append(*id);
    }
    return ids;
}

// One record per event whose body is a JSON object.
template <typename Record>
QList<Record> recordsFromObjects(
    const QList<VantryResponsePtr> &responses, const std::function<Record(const JsonValue &)> &read)
{
    // Callers name Record explicitly, since it can't be deduced from a plain function pointer;
    // once it is named, the pointer converts to the std::function parameter.
    QList<Record> records;
    for (const VantryResponsePtr &response : responses) {
        // Held in a local because the tree is both tested and read; each response's tree is
        // fetched just once.
        const JsonValue tree = bodyTree(response);
        if (tree.isDictionary())
            records.append(read(tree));
    }
    return records;
}

} // namespace

FacilitatorSessionSocketDelegate *FacilitatorSessionSocket::facilitatorDelegate() const
{
    // The cast gives null both for no delegate and for one of another type, so a single null check
    // covers both cases.
    return dynamic_cast<FacilitatorSessionSocketDelegate *>(delegate());
}

void FacilitatorSessionSocket::notifiyDelegateForResource(
    const QString &resource, const QList<VantryResponsePtr> &responses)
{
    if (resource.isEmpty() || responses.isEmpty())
        return;
    qCDebug(lcVantryRealtime, "Push message: %s", qPrintable(resource));
    qCDebug(lcVantryRealtime, "Processing %lu events", static_cast<unsigned long>(responses.size()));

    using Handler = void (FacilitatorSessionSocket::*)(const QList<VantryResponsePtr> &);
    // Built once, on the first non-empty batch. It sits inside the member function, which has
    // access to the protected handlers. A new resource needs a row here besides its constant and
    // handler.
    static const std::pair<const char *, Handler> handlers[] = {
        { kPushSession, &FacilitatorSessionSocket::handleSession },
        { kPushSessionJoin, &FacilitatorSessionSocket::handleSessionJoin },
        { kPushSessionLeave, &FacilitatorSessionSocket::handleSessionLeave },
        { kPushAnswer, &FacilitatorSessionSocket::handleAnswer },
        { kPushSubmitQuiz, &FacilitatorSessionSocket::handleSubmitQuiz },
        { kPushAttendanceSessionCreate, &FacilitatorSessionSocket::handleAttendanceSessionCreate },
        { kPushAttendanceSessionEnd, &FacilitatorSessionSocket::handleAttendanceSessionEnd },
        { kPushAttendanceSessionCheckIn, &FacilitatorSessionSocket::handleAttendanceSessionCheckIn },
    };
    for (const auto &[name, handler] : handlers) {
        // The match is exact and case-sensitive. A name without a row falls out of the loop after
        // the debug lines above were written, so it still shows in the log.
        if (resource == QLatin1String(name)) {
            (this->*handler)(responses);
            return;
        }
    }
}

void FacilitatorSessionSocket::handleSession(const QList<VantryResponsePtr> &responses)
{
    reportLastIdentifier(responses, "id", &FacilitatorSessionSocketDelegate::sessionEvent);
}

void FacilitatorSessionSocket::handleSessionJoin(const QList<VantryResponsePtr> &responses)
{
    // Here a body is a list of participants, not one object. All lists of the batch are flattened
    // into one: events with two and one participants make a single call with three.
    QList<ParticipantJoinEventPtr> participants;
    for (const VantryResponsePtr &response : responses) {
        const JsonListPtr joined = bodyTree(response).toList();
        if (!joined)
            continue;
        for (const JsonValue &participant : *joined) {
            // A bad element is skipped alone; the rest of its list still counts.
            if (participant.isDictionary())
                participants.append(std::make_shared<ParticipantJoinEvent>(participant));
        }
    }
    reportList(participants, &FacilitatorSessionSocketDelegate::sessionJoinedEvent);
}

void FacilitatorSessionSocket::handleSessionLeave(const QList<VantryResponsePtr> &responses)
{
    reportList(identifiers(responses, "userId"), &FacilitatorSessionSocketDelegate::sessionLeaveEvent);
}

void FacilitatorSessionSocket::handleAnswer(const QList<VantryResponsePtr> &responses)
{
    reportList(
        recordsFromObjects<KeloAnswerUpdatePtr>(responses, &KeloAnswerUpdate::answerUpdateFromDictionary),
        &FacilitatorSessionSocketDelegate::answerEvent);
}

void FacilitatorSessionSocket::handleSubmitQuiz(const QList<VantryResponsePtr> &responses)
{
    reportList(identifiers(responses, "userId"), &FacilitatorSessionSocketDelegate::submitQuizEvent);
}

void FacilitatorSessionSocket::handleAttendanceSessionCreate(const QList<VantryResponsePtr> &responses)
{
    reportLastIdentifier(
        responses, "attendanceId", &FacilitatorSessionSocketDelegate::attendanceSessionCreateEvent);
}

void FacilitatorSessionSocket::handleAttendanceSessionEnd(const QList<VantryResponsePtr> &responses)
{
    reportLastIdentifier(
        responses, "attendanceId", &FacilitatorSessionSocketDelegate::attendanceSessionEndEvent);
}

void FacilitatorSessionSocket::handleAttendanceSessionCheckIn(const QList<VantryResponsePtr> &responses)
{
    reportList(recordsFromObjects<TWAttendanceSessionCheckinEventV1Ptr>(responses,
                   &TWAttendanceSessionCheckinEventV1::attendanceSessionCheckinEventFromDictionary),
        &FacilitatorSessionSocketDelegate::attendanceSessionCheckInEvent);
}

// Only the last response is read, with no fallback: if the bodies hold ids 5, 7 and then none,
// nothing is reported, not 7. The empty check protects last(), which needs a non-empty list.
void FacilitatorSessionSocket::reportLastIdentifier(const QList<VantryResponsePtr> &responses,
    const char *key, void (FacilitatorSessionSocketDelegate::*operation)(const VantryID &))
{
    // The batch's last event supersedes the earlier ones.
    const std::optional<VantryID> id
        = responses.isEmpty() ? std::nullopt : identifierInBody(responses.last(), key);
    if (auto *delegate = facilitatorDelegate(); delegate && id)
        (delegate->*operation)(*id);
}

// T is deduced from both arguments, so a handler's list must match the operation's element type
// exactly or it won't compile. The definition can stay in this source file while all its callers
// are here.
template <typename T>
void FacilitatorSessionSocket::reportList(
    const QList<T> &list, void (FacilitatorSessionSocketDelegate::*operation)(const QList<T> &))
{
    if (auto *delegate = facilitatorDelegate(); delegate && !list.isEmpty())
        (delegate->*operation)(list);
}
