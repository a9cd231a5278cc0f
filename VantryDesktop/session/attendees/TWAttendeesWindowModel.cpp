/*
 * Keeps the attendees window's state and announces its changes. The plain properties go through
 * store(), which compares, writes and then emits, so a slot that reads the property back gets the
 * new value. The two drawer setters do the same by hand and then call each other, which keeps at
 * most one drawer open. The constructor works out the course and the first drawer states from its
 * arguments, and cleanup() ends the use of both sessions.
 */
#include "session/attendees/TWAttendeesWindowModel.h"

#include "session/SessionLog.h"
#include "session/TWPollingSessionModel.h"

#include "records/KeloCourse.h"

namespace {

// Stores value and tells the observers, unless it is unchanged.
template <typename T, typename Signal>
void store(TWAttendeesWindowModel *model, T &member, const T &value, Signal signal)
{
    // A null and an empty QString compare equal, so setting a null course id over "" keeps the ""
    // and emits nothing.
    if (member == value)
        return;
    member = value;
    emit(model->*signal)();
}

} // namespace

TWAttendeesWindowModel::TWAttendeesWindowModel(TWPollingSessionModel *pollingSessionModel,
    const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive,
    QObject *parent)
    : QObject(parent)
    , m_pollingSessionModel(pollingSessionModel)
    , m_quizzingSessionModel(quizzingSessionModel)
    , m_courseId(QStringLiteral(""))
{
    // A polling session without a course is passed over, and the quizzing session is asked
    // instead.
    if (pollingSessionModel != nullptr && pollingSessionModel->course() != nullptr)
        m_courseId = pollingSessionModel->course()->identifier();
    else if (quizzingSessionModel != nullptr)
        m_courseId = quizzingSessionModel->courseIdentifier();
    // Nothing can be connected to this object yet, so the signals of this call reach nobody.
    setIsAttendanceSessionActive(isAttendanceSessionActive);
    // Written directly, past the drawer setters. With attendance running, the attending drawer
    // starts open and the other collapsed; otherwise both start collapsed.
    m_isAttendingDrawerCollapsed = !isAttendanceSessionActive;
    m_isNotAttendingDrawerCollapsed = true;
    m_isProgressViewHidden = quizzingSessionModel == nullptr;
    qCDebug(lcKeloSession, "%d %s %s", __LINE__, Q_FUNC_INFO, "created");
}

TWAttendeesWindowModel::~TWAttendeesWindowModel()
{
    qCDebug(lcKeloSession, "%d %s %s", __LINE__, Q_FUNC_INFO, "released");
}

TWPollingSessionModel *TWAttendeesWindowModel::pollingSessionModel() const
{
    return m_pollingSessionModel;
}

void TWAttendeesWindowModel::setPollingSessionModel(TWPollingSessionModel *model)
{
    m_pollingSessionModel = model;
}

void TWAttendeesWindowModel::setCourseId(const QString &courseId)
{
    store(this, m_courseId, courseId, &TWAttendeesWindowModel::courseIdChanged);
}

void TWAttendeesWindowModel::setAttendanceSessionId(const QString &attendanceSessionId)
{
    store(this, m_attendanceSessionId, attendanceSessionId,
        &TWAttendeesWindowModel::attendanceSessionIdChanged);
}

void TWAttendeesWindowModel::setAttendingCount(qint64 count)
{
    store(this, m_attendingCount, count, &TWAttendeesWindowModel::attendingCountChanged);
}

void TWAttendeesWindowModel::setNotAttendingCount(qint64 count)
{
    store(this, m_notAttendingCount, count, &TWAttendeesWindowModel::notAttendingCountChanged);
}

QString TWAttendeesWindowModel::attendingString() const
{
    // The count replaces %1, so 12 gives "ATTENDING (12)".
    return QString::fromLatin1(kAttendingStringFormat).arg(m_attendingCount);
}

QString TWAttendeesWindowModel::notAttendingString() const
{
    return QString::fromLatin1(kNotAttendingStringFormat).arg(m_notAttendingCount);
}

void TWAttendeesWindowModel::setIsAttendanceSessionActive(bool active)
{
    // The three values change one after another, each with its own signal. Going from false to
    // true, a slot on the first signal still finds both drawers hidden. The collapsed states are
    // left alone, so a drawer that comes back is as open as it was.
    store(
        this, m_isAttendanceSessionActive, active, &TWAttendeesWindowModel::isAttendanceSessionActiveChanged);
    store(this, m_isAttendingDrawerHidden, !active, &TWAttendeesWindowModel::isAttendingDrawerHiddenChanged);
    store(this, m_isNotAttendingDrawerHidden, !active,
        &TWAttendeesWindowModel::isNotAttendingDrawerHiddenChanged);
}

void TWAttendeesWindowModel::setIsAttendingDrawerCollapsed(bool collapsed)
{
    if (m_isAttendingDrawerCollapsed == collapsed)
        return;
    m_isAttendingDrawerCollapsed = collapsed;
    emit isAttendingDrawerCollapsedChanged();
    // With the other drawer open, setting false here emits this drawer's signal first and then
    // collapses the other. That nested call passes true, so it never calls back. A slot on the
    // first signal can still see both drawers open.
    if (!collapsed)
        setIsNotAttendingDrawerCollapsed(true);
}

void TWAttendeesWindowModel::setIsNotAttendingDrawerCollapsed(bool collapsed)
{
    if (m_isNotAttendingDrawerCollapsed == collapsed)
        return;
    m_isNotAttendingDrawerCollapsed = collapsed;
    emit isNotAttendingDrawerCollapsedChanged();
    // Only opening reaches across: collapsing a drawer leaves the other as it is, so both may be
    // collapsed at once.
    if (!collapsed)
        setIsAttendingDrawerCollapsed(true);
}

void TWAttendeesWindowModel::setIsWindowVisible(bool visible)
{
    store(this, m_isWindowVisible, visible, &TWAttendeesWindowModel::isWindowVisibleChanged);
}

void TWAttendeesWindowModel::setIsProgressViewHidden(bool hidden)
{
    store(this, m_isProgressViewHidden, hidden, &TWAttendeesWindowModel::isProgressViewHiddenChanged);
}

void TWAttendeesWindowModel::setIsTableViewHidden(bool hidden)
{
    store(this, m_isTableViewHidden, hidden, &TWAttendeesWindowModel::isTableViewHiddenChanged);
}

void TWAttendeesWindowModel::setIsBlockingOverlayHidden(bool hidden)
{
    store(this, m_isBlockingOverlayHidden, hidden, &TWAttendeesWindowModel::isBlockingOverlayHiddenChanged);
}

void TWAttendeesWindowModel::cleanup()
{
    // The QPointer reads as null once the session object is destroyed, so a session that went
    // first is skipped.
    if (TWPollingSessionModel *polling = m_pollingSessionModel)
        polling->cleanup();
    if (m_quizzingSessionModel != nullptr)
        m_quizzingSessionModel->cleanup();
    // Cleared without a signal. The properties, such as the course id and the counts, keep their
    // last values.
    m_pollingSessionModel = nullptr;
    m_quizzingSessionModel = nullptr;
}
