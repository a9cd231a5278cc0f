/*
 * Gives views a set of Qt properties to follow and gives session code the setters that change
 * them. The two session pointers sit beside the properties and have no signals, so replacing one
 * is silent and leaves the properties as they were. Whether the drawers are hidden follows the
 * attendance flag, while whether they are collapsed is kept apart from it. The polling session is
 * only watched, the quizzing session is held through a shared pointer, and cleanup() is a step of
 * its own that the destructor does not take.
 */
#pragma once
// The state of the attendees window: the sessions it shows, the course whose attendance it follows, the
// drawer counts and states, and the visibility of its parts. Its setters keep at most one drawer open.
//
// Main thread only. Every property tells its observers through its change signal.

#include "live/TWAttendeesQuizzingSession.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

// Declared only, so inline code in this header cannot convert the QPointer to this type; that
// takes the complete class.
class TWPollingSessionModel;

// A changed text must keep %1, the place where the count goes in. The bytes are read as Latin-1.
inline constexpr char kAttendingStringFormat[] = "ATTENDING (%1)";
inline constexpr char kNotAttendingStringFormat[] = "NOT ATTENDING (%1)";

class TWAttendeesWindowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY courseIdChanged)
    Q_PROPERTY(QString attendanceSessionId READ attendanceSessionId WRITE setAttendanceSessionId NOTIFY
            attendanceSessionIdChanged)
    Q_PROPERTY(qint64 attendingCount READ attendingCount WRITE setAttendingCount NOTIFY attendingCountChanged)
    Q_PROPERTY(qint64 notAttendingCount READ notAttendingCount WRITE setNotAttendingCount NOTIFY
            notAttendingCountChanged)
    Q_PROPERTY(bool isAttendanceSessionActive READ isAttendanceSessionActive WRITE
            setIsAttendanceSessionActive NOTIFY isAttendanceSessionActiveChanged)
    Q_PROPERTY(bool isAttendingDrawerCollapsed READ isAttendingDrawerCollapsed WRITE
            setIsAttendingDrawerCollapsed NOTIFY isAttendingDrawerCollapsedChanged)
    Q_PROPERTY(bool isNotAttendingDrawerCollapsed READ isNotAttendingDrawerCollapsed WRITE
            setIsNotAttendingDrawerCollapsed NOTIFY isNotAttendingDrawerCollapsedChanged)
    Q_PROPERTY(
        bool isWindowVisible READ isWindowVisible WRITE setIsWindowVisible NOTIFY isWindowVisibleChanged)
    Q_PROPERTY(
        bool isAttendingDrawerHidden READ isAttendingDrawerHidden NOTIFY isAttendingDrawerHiddenChanged)
    Q_PROPERTY(bool isNotAttendingDrawerHidden READ isNotAttendingDrawerHidden NOTIFY
            isNotAttendingDrawerHiddenChanged)
    Q_PROPERTY(bool isProgressViewHidden READ isProgressViewHidden WRITE setIsProgressViewHidden NOTIFY
            isProgressViewHiddenChanged)
    Q_PROPERTY(bool isTableViewHidden READ isTableViewHidden WRITE setIsTableViewHidden NOTIFY
            isTableViewHiddenChanged)
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden WRITE setIsBlockingOverlayHidden
            NOTIFY isBlockingOverlayHiddenChanged)

public:
    // The course is the polling session's, else the quizzing session's, else none ("").
    TWAttendeesWindowModel(TWPollingSessionModel *pollingSessionModel,
        const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive,
        QObject *parent = nullptr);
    // Does not call cleanup() on the sessions; an owner that wants them cleaned up calls cleanup()
    // first.
    ~TWAttendeesWindowModel() override;

    // Null without a polling session, and also once that session has been destroyed elsewhere.
    TWPollingSessionModel *pollingSessionModel() const;
    // Takes no ownership and emits nothing. The course id stays, so a session of another course
    // needs setCourseId() as well.
    void setPollingSessionModel(TWPollingSessionModel *model);
    const TWAttendeesQuizzingSessionPtr &quizzingSessionModel() const { return m_quizzingSessionModel; }
    // Replaces the session alone: the course id and isProgressViewHidden keep the values the
    // constructor or their setters gave them. Null detaches the session without cleaning it up.
    void setQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model)
    {
        m_quizzingSessionModel = model;
    }
    // Asks through the getter, whose body is in the source file, because reading the QPointer here
    // would need the complete session class.
    bool isPollingSessionActive() const { return pollingSessionModel() != nullptr; }
    bool isQuizzingSessionActive() const { return m_quizzingSessionModel != nullptr; }

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId);
    QString attendanceSessionId() const { return m_attendanceSessionId; }
    void setAttendanceSessionId(const QString &attendanceSessionId);
    qint64 attendingCount() const { return m_attendingCount; }
    // The count is stored as given, without a range check and without a tie to the other count.
    void setAttendingCount(qint64 count);
    qint64 notAttendingCount() const { return m_notAttendingCount; }
    void setNotAttendingCount(qint64 count);
    // Built from the count at each call and not a property: a view that shows it refreshes on
    // attendingCountChanged().
    QString attendingString() const;
    QString notAttendingString() const;

    bool isAttendanceSessionActive() const { return m_isAttendanceSessionActive; }
    // Also shows the drawers exactly while attendance runs.
    void setIsAttendanceSessionActive(bool active);
    bool isAttendingDrawerCollapsed() const { return m_isAttendingDrawerCollapsed; }
    // Opening one drawer collapses the other; setting the same value does nothing.
    void setIsAttendingDrawerCollapsed(bool collapsed);
    bool isNotAttendingDrawerCollapsed() const { return m_isNotAttendingDrawerCollapsed; }
    // The mirror of the setter above, with the same rule for the other drawer.
    void setIsNotAttendingDrawerCollapsed(bool collapsed);

    bool isWindowVisible() const { return m_isWindowVisible; }
    void setIsWindowVisible(bool visible);
    // The two hidden flags have no setter; setIsAttendanceSessionActive() changes them, and they
    // are always the opposite of its flag once it returns.
    bool isAttendingDrawerHidden() const { return m_isAttendingDrawerHidden; }
    bool isNotAttendingDrawerHidden() const { return m_isNotAttendingDrawerHidden; }
    bool isProgressViewHidden() const { return m_isProgressViewHidden; }
    void setIsProgressViewHidden(bool hidden);
    bool isTableViewHidden() const { return m_isTableViewHidden; }
    void setIsTableViewHidden(bool hidden);
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    void setIsBlockingOverlayHidden(bool hidden);

    // Cleans up the attached sessions and lets them go; safe to call twice.
    void cleanup();

signals:
    // The signals carry no value; a slot reads the new one from the getter.
    void courseIdChanged();
    void attendanceSessionIdChanged();
    void attendingCountChanged();
    void notAttendingCountChanged();
    void isAttendanceSessionActiveChanged();
    void isAttendingDrawerCollapsedChanged();
    void isNotAttendingDrawerCollapsedChanged();
    void isWindowVisibleChanged();
    void isAttendingDrawerHiddenChanged();
    void isNotAttendingDrawerHiddenChanged();
    void isProgressViewHiddenChanged();
    void isTableViewHiddenChanged();
    void isBlockingOverlayHiddenChanged();

private:
    // Turns null by itself when the session is destroyed, without a signal, so
    // isPollingSessionActive() can become false between two calls.
    QPointer<TWPollingSessionModel> m_pollingSessionModel;
    // Shared ownership: the session lives at least as long as this reference to it.
    TWAttendeesQuizzingSessionPtr m_quizzingSessionModel;
    QString m_courseId;
    QString m_attendanceSessionId;
    qint64 m_attendingCount = 0;
    qint64 m_notAttendingCount = 0;
    // This default and the two drawer hidden flags below must agree. When the constructor passes
    // false, its setter finds nothing to change and the defaults stand as they are.
    bool m_isAttendanceSessionActive = false;
    bool m_isAttendingDrawerCollapsed = true;
    bool m_isNotAttendingDrawerCollapsed = true;
    bool m_isWindowVisible = false;
    bool m_isAttendingDrawerHidden = true;
    bool m_isNotAttendingDrawerHidden = true;
    // The constructor overwrites this one: the progress view starts shown when a quizzing session
    // is given.
    bool m_isProgressViewHidden = true;
    bool m_isTableViewHidden = false;
    bool m_isBlockingOverlayHidden = true;
};
