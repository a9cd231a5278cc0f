#pragma once
// The dashboard's attendance round robin: one active course at a time is asked whether an attendance session
// runs for it, one request per tick every ten seconds whatever the number of courses, starting with the
// selected course. Each answer is kept per course and posted with the dashboard model as sender (the window
// moves the row's indicator and the selected course's banners); for a running session the participants are
// loaded too, for the attendees window, one such request at a time.

#include "records/TWCourseAttendanceInfoV1.h"
#include "records/TWCourseAttendanceSessionStatusV1.h"

#include "dispatch/TimerSource.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class FacilitatorCredentialedRestApi;
class TWDashboardModel;
class VantryError;

// What the dashboard knows of one course's attendance.
struct TWCourseAttendanceInfoContainer {
    // The last answer for the course; updated in place by later ones.
    TWCourseAttendanceSessionStatusV1Ptr courseAttendanceSessionStatus;
    // None until the participants of its session were loaded.
    TWCourseAttendanceInfoV1Ptr courseAttendanceInfo;
};

class TWDashboardAttendanceCheck : public QObject {
    Q_OBJECT
public:
    // Right after a start, until the first tick that may check a course.
    static constexpr double kFastInterval = 0.01;
    static constexpr double kSteadyInterval = 10.0;

    // Lives as the model's child, reads its selection and lists and keeps its state in the model's
    // `lastCourseIdCheckedForAttendance` and `isLoadingAttendanceInfo`.
    explicit TWDashboardAttendanceCheck(TWDashboardModel &model);
    ~TWDashboardAttendanceCheck() override;

    // The facade the requests go through, handed by the window; nothing is asked once it is gone.
    void setApi(const std::weak_ptr<FacilitatorCredentialedRestApi> &api) { m_api = api; }

    // Replaces the timer with a repeating one of that interval (from the current timer source).
    void startAttendanceCheckTimerWithInterval(double seconds);
    RepeatingTimer *attendanceCheckTimer() const { return m_attendanceCheckTimer.get(); }
    void stopAttendanceCheckTimer() { m_attendanceCheckTimer.reset(); }

    // One tick: checks the next active course after the last one checked, and settles into the steady
    // interval; does nothing while the tick may not proceed.
    void checkAttendanceRoundRobin();
    // A course is selected, the window shows, the model has no request of its own out, and there are
    // active courses.
    bool shouldCheckAttendanceRoundRobin() const;
    // The first active course with that id (any case); 0 when none has it.
    int findIndexOfActiveCourseWithId(const QString &courseId) const;
    // The active course after (before) the one with that id, cyclically; null without active courses.
    QString nextRoundRobinCourseId(const QString &courseId) const;
    QString previousRoundRobinCourseId(const QString &courseId) const;

    // Asks for the course's attendance status, unless participants are being loaded.
    void checkAttendanceStatusForCourseWithId(const QString &courseId);
    // What a status request brought back for the course that was asked about.
    void attendanceStatusDidLoad(const QString &courseId, const TWCourseAttendanceSessionStatusV1Ptr &status,
        const VantryError &error);
    // Posts the status; loads the participants of a running session.
    void notifyAfterCheckingAttendanceStatusForCourseWithId(
        const QString &courseId, const QString &attendanceId, bool status);
    void loadAttendanceInfoWithId(const QString &attendanceId);
    void attendanceInfoDidLoad(const TWCourseAttendanceInfoV1Ptr &info, const VantryError &error);

    // Whether the last answer for the course (any case) said a session runs; NO without an answer.
    bool getCourseAttendanceStatusForCourseWithId(const QString &courseId) const;
    // One container per course ever answered, in the order of first answers.
    const QList<TWCourseAttendanceInfoContainer> &courseAttendanceInfoList() const
    {
        return m_courseAttendanceInfoList;
    }
    // Stores an answer as if the service had sent it, without posting or loading anything.
    void setCourseAttendanceStatusForCourseWithId(const QString &courseId, bool active);

private:
    // The container whose course is that id (any case), or -1.
    qsizetype indexOfContainerForCourseId(const QString &courseId) const;

    TWDashboardModel &m_model;
    std::weak_ptr<FacilitatorCredentialedRestApi> m_api;
    RepeatingTimerPtr m_attendanceCheckTimer;
    QList<TWCourseAttendanceInfoContainer> m_courseAttendanceInfoList;
};
