#pragma once
// Stands for the attendees window until it is built: it keeps what the sessions tell it and shows that in a
// small window when asked to.

#include "session/AttendeesWindow.h"

#include <QObject>
#include <QPointer>

class StandInWindow;

class StandInAttendeesWindowController : public QObject, public AttendeesWindow {
    Q_OBJECT
public:
    StandInAttendeesWindowController();
    ~StandInAttendeesWindowController() override;

    QWidget *window() const override;
    void setupUIState() override;
    void updateIsWindowVisible(bool visible) override;
    bool getIsWindowVisible() const override { return m_isWindowVisible; }
    void updateCourseId(const QString &courseId) override { m_courseId = courseId; }
    void updateIsAttendanceSessionActiveState(bool active, const QString &attendanceSessionId) override;
    bool getIsAttendanceSessionActive() const override { return m_isAttendanceSessionActive; }
    void updatePollingSessionModel(TWPollingSessionModel *model) override { m_pollingSessionModel = model; }
    // The attendance check arrives with the real window; the stand-in keeps what it was told.
    void checkAttendanceStatus() override { }
    void cleanupAttendanceSessionAttendees() override { }
    void cleanup() override;

protected:
    // Closed by its own button, it counts as hidden.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<StandInWindow> m_window;
    QString m_courseId;
    QString m_attendanceSessionId;
    bool m_isAttendanceSessionActive = false;
    bool m_isWindowVisible = false;
    TWPollingSessionModel *m_pollingSessionModel = nullptr;
};
