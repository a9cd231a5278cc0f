/*
 * Asks the service about one active course per timer tick and keeps each answer in a list of
 * containers, one per course. A tick that may proceed picks the course after the last one checked
 * and requests its status; the reply is merged into the list and posted, and a running session
 * leads on to a second request for its participants. The round-robin pointer and the loading flag
 * live in the model, so the pointer can be set from outside to choose whose turn comes next. The
 * facade has to be handed over before the timer starts, since without it each request is refused
 * with a log line.
 */
#include "dashboard/TWDashboardAttendanceCheck.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardLog.h"
#include "dashboard/TWDashboardModel.h"

#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/attendees/TWAttendeesWindowController.h"

#include "core/VantryError.h"
#include "core/VantryID.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A null course id leaves the course out of the payload, while an empty one is reported as
// missing. The participants request passes null, because it knows only an attendance id.
void logAttendanceError(const VantryError &error, int line, const char *operation, const QString &courseId)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(QString::asprintf("%d %s\n", line, operation));
    if (!courseId.isNull())
        payload.setCourseId(
            courseId.isEmpty() ? QString::fromLatin1(KeloFennicPayloadIdentifiers::kMissing) : courseId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
    qCInfo(lcKeloDashboard, "%s failed for course %s: %s", operation, qUtf8Printable(courseId),
        qUtf8Printable(error.localizedDescription()));
}

// The facade and the id as an identifier; no facade (logged) when signed out or the id is not one.
std::pair<std::shared_ptr<FacilitatorCredentialedRestApi>, VantryID> requestTarget(
    const std::weak_ptr<FacilitatorCredentialedRestApi> &facade, const QString &id, const char *refusal)
{
    // The strong reference taken here is returned with the identifier, so the facade stays alive
    // while the caller issues its request.
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = facade.lock();
    const std::optional<VantryID> identifier = VantryID::identifierFromString(id);
    if (api == nullptr || !identifier) {
        qCInfo(lcKeloDashboard, "%s %s: %s", refusal, qUtf8Printable(id),
            api == nullptr ? "not signed in" : "not an identifier");
        return { nullptr, VantryID() };
    }
    return { api, *identifier };
}

} // namespace

TWDashboardAttendanceCheck::TWDashboardAttendanceCheck(TWDashboardModel &model)
    : QObject(&model)
    , m_model(model)
{
}

TWDashboardAttendanceCheck::~TWDashboardAttendanceCheck() = default;

// ---- The round robin ----

void TWDashboardAttendanceCheck::startAttendanceCheckTimerWithInterval(double seconds)
{
    // The old timer goes first, so two timers never run side by side.
    m_attendanceCheckTimer.reset();
    m_attendanceCheckTimer
        = TimerSource::current().scheduledTimer(seconds, [this] { checkAttendanceRoundRobin(); });
}

void TWDashboardAttendanceCheck::checkAttendanceRoundRobin()
{
    // The timer keeps its interval meanwhile: a fast one goes on asking until a tick may proceed.
    if (!shouldCheckAttendanceRoundRobin())
        return;
    // The comparison includes the steady interval itself, so each tick that proceeds starts a
    // fresh ten-second timer; only a longer interval is left alone.
    if (m_attendanceCheckTimer == nullptr || m_attendanceCheckTimer->timeInterval() <= kSteadyInterval)
        startAttendanceCheckTimerWithInterval(kSteadyInterval);
    // With courses A, B and C, a last check of B leads to C and one of C wraps to A. Without a
    // last check the selected course comes first.
    const QString last = m_model.lastCourseIdCheckedForAttendance();
    const QString courseId = !last.isNull() ? nextRoundRobinCourseId(last)
                                            : CourseDictionary::identifier(m_model.selectedCourse());
    // A course whose turn comes while participants are loading is skipped for this round: the pointer
    // moves on all the same.
    m_model.setLastCourseIdCheckedForAttendance(courseId);
    // A null id asks nothing, and as the stored pointer it makes the next tick begin at the
    // selected course again.
    if (!courseId.isNull())
        checkAttendanceStatusForCourseWithId(courseId);
}

bool TWDashboardAttendanceCheck::shouldCheckAttendanceRoundRobin() const
{
    return m_model.selectedCourse() != nullptr && m_model.isWindowVisible() && m_model.networkTaskCount() == 0
        && !m_model.activeCourses().isEmpty();
}

int TWDashboardAttendanceCheck::findIndexOfActiveCourseWithId(const QString &courseId) const
{
    const CourseDictionaryList courses = m_model.activeCourses();
    for (qsizetype index = 0; index < courses.size(); ++index) {
        if (CourseDictionary::hasIdentifier(courses.at(index), courseId))
            return int(index);
    }
    // An id that left the list counts as the first course: among three courses its successor is
    // then the one at index 1 and its predecessor the one at index 2.
    return 0;
}

QString TWDashboardAttendanceCheck::nextRoundRobinCourseId(const QString &courseId) const
{
    const CourseDictionaryList courses = m_model.activeCourses();
    if (courses.isEmpty())
        return QString();
    const qsizetype count = courses.size();
    return CourseDictionary::identifier(courses.at((findIndexOfActiveCourseWithId(courseId) + 1) % count));
}

QString TWDashboardAttendanceCheck::previousRoundRobinCourseId(const QString &courseId) const
{
    const CourseDictionaryList courses = m_model.activeCourses();
    if (courses.isEmpty())
        return QString();
    // Adding the count before subtracting keeps the remainder from going negative: for index 0 of
    // 3, (0 + 3 - 1) % 3 gives 2, the last course.
    const qsizetype count = courses.size();
    return CourseDictionary::identifier(
        courses.at((findIndexOfActiveCourseWithId(courseId) + count - 1) % count));
}

// ---- Status ----

void TWDashboardAttendanceCheck::checkAttendanceStatusForCourseWithId(const QString &courseId)
{
    if (m_model.isLoadingAttendanceInfo())
        return;
    const auto [api, identifier] = requestTarget(m_api, courseId, "No attendance check for course");
    if (api == nullptr)
        return;
    // The id asked about travels with the callback, because the reply may come back without one.
    api->attendanceStatusForCourseWithCourseId(identifier,
        MainQueue::bound(this,
            [this, courseId](const TWCourseAttendanceSessionStatusV1Ptr &status, const VantryError &error) {
                attendanceStatusDidLoad(courseId, status, error);
            }));
}

void TWDashboardAttendanceCheck::attendanceStatusDidLoad(
    const QString &courseId, const TWCourseAttendanceSessionStatusV1Ptr &status, const VantryError &error)
{
    // A failure or an empty reply posts nothing and leaves the course's earlier answer in place.
    if (error || status == nullptr) {
        logAttendanceError(error, __LINE__, "attendanceStatusForCourseWithCourseId", courseId);
        return;
    }
    // A reply that does not name its course answers for the course that was asked about: matched by the
    // reply's own id alone it would add a container on every tick.
    if (status->courseId().isEmpty())
        status->setCourseId(courseId);
    const qsizetype index = indexOfContainerForCourseId(status->courseId());
    if (index >= 0) {
        const TWCourseAttendanceSessionStatusV1Ptr known
            = m_courseAttendanceInfoList.at(index).courseAttendanceSessionStatus;
        // The container shares this status object, so changing it updates the list, and
        // participants loaded earlier stay attached to the course.
        known->setActive(status->active());
        known->setAttendanceId(status->attendanceId());
        notifyAfterCheckingAttendanceStatusForCourseWithId(courseId, known->attendanceId(), status->active());
        return;
    }
    m_courseAttendanceInfoList.append({ status, nullptr });
    notifyAfterCheckingAttendanceStatusForCourseWithId(courseId, status->attendanceId(), status->active());
}

void TWDashboardAttendanceCheck::notifyAfterCheckingAttendanceStatusForCourseWithId(
    const QString &courseId, const QString &attendanceId, bool status)
{
    // The status is posted before the participants are requested, and a course without a running
    // session stops after the post.
    NotificationCenter::defaultCenter().post(key(kDidCheckAttendanceSessionStatusNotification), &m_model,
        { { key(kAttendanceIsActiveKey), status }, { key(kAttendanceCourseIdKey), courseId } });
    if (status)
        loadAttendanceInfoWithId(attendanceId);
}

// ---- Participants ----

void TWDashboardAttendanceCheck::loadAttendanceInfoWithId(const QString &attendanceId)
{
    const auto [api, identifier] = requestTarget(m_api, attendanceId, "No attendance details for");
    if (api == nullptr)
        return;
    // Raised only once the request is sure to go out: set before the refusal above, the flag would
    // never be lowered and would block every later status check.
    m_model.setIsLoadingAttendanceInfo(true);
    api->attendanceInfoWithAttendanceId(identifier,
        MainQueue::bound(this, [this](const TWCourseAttendanceInfoV1Ptr &info, const VantryError &error) {
            attendanceInfoDidLoad(info, error);
        }));
}

void TWDashboardAttendanceCheck::attendanceInfoDidLoad(
    const TWCourseAttendanceInfoV1Ptr &info, const VantryError &error)
{
    // Lowered before the error test, so a failed load also lets the status checks resume.
    m_model.setIsLoadingAttendanceInfo(false);
    if (error || info == nullptr) {
        logAttendanceError(error, __LINE__, "attendanceInfoWithAttendanceId", QString());
        return;
    }
    // The participants are copied into a list of one fixed type, which a receiver has to name to
    // get them back out of the variant.
    QVariantMap userInfo { { key(kAttendanceParticipantsKey),
        QVariant::fromValue(QList<TWAttendanceSessionParticipantV1Ptr>(
            info->participants().cbegin(), info->participants().cend())) } };
    const QString identifier = info->identifier() ? info->identifier()->description().toLower() : QString();
    for (TWCourseAttendanceInfoContainer &container : m_courseAttendanceInfoList) {
        const TWCourseAttendanceSessionStatusV1Ptr &status = container.courseAttendanceSessionStatus;
        // An empty identifier must match nothing: a container made by
        // setCourseAttendanceStatusForCourseWithId has an empty attendance id and would otherwise
        // take these participants.
        if (!identifier.isEmpty() && status->attendanceId().toLower() == identifier) {
            container.courseAttendanceInfo = info;
            userInfo.insert(key(kAttendanceCourseIdKey), status->courseId());
            break;
        }
    }
    // Posted without a course when none matches: the attendees window then ignores it.
    NotificationCenter::defaultCenter().post(key(kDidLoadAttendanceInfoNotification), &m_model, userInfo);
}

// ---- What the answers say ----

qsizetype TWDashboardAttendanceCheck::indexOfContainerForCourseId(const QString &courseId) const
{
    const QString wanted = courseId.toLower();
    for (qsizetype index = 0; index < m_courseAttendanceInfoList.size(); ++index) {
        if (m_courseAttendanceInfoList.at(index).courseAttendanceSessionStatus->courseId().toLower()
            == wanted)
            return index;
    }
    return -1;
}

bool TWDashboardAttendanceCheck::getCourseAttendanceStatusForCourseWithId(const QString &courseId) const
{
    const qsizetype index = indexOfContainerForCourseId(courseId);
    // The index test comes first, so an unknown course gives false without reading position -1.
    return index >= 0 && m_courseAttendanceInfoList.at(index).courseAttendanceSessionStatus->active();
}

void TWDashboardAttendanceCheck::setCourseAttendanceStatusForCourseWithId(
    const QString &courseId, bool active)
{
    const qsizetype index = indexOfContainerForCourseId(courseId);
    // A new container gets no attendance id, so no participants can be matched to it until a
    // status reply fills the id in.
    if (index >= 0)
        m_courseAttendanceInfoList.at(index).courseAttendanceSessionStatus->setActive(active);
    else
        m_courseAttendanceInfoList.append(
            { std::make_shared<TWCourseAttendanceSessionStatusV1>(courseId, QString(), active), nullptr });
}
