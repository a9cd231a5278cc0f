#pragma once
// Stands for the live polling toolbar until it is built: a small window naming the course, whose session
// counts as started as soon as it is told to connect, and whose End Session button ends it.

#include "session/MasterToolbarWindow.h"

#include <QObject>
#include <QPointer>

class StandInWindow;

class StandInMasterToolbarWindowController : public QObject, public MasterToolbarWindow {
    Q_OBJECT
public:
    StandInMasterToolbarWindowController(const JsonDictPtr &course, const QString &instructorRemote);
    ~StandInMasterToolbarWindowController() override;

    static MasterToolbarWindowFactory factory();

    QObject *object() override { return this; }
    QWidget *window() const override;
    TWPollingSessionModel *pollingSessionModel() const override { return nullptr; }
    void updateAttendeesWindowController(AttendeesWindow *attendeesWindow) override;
    // Posts "SessionStarted" from the main queue, as the socket's first Open would.
    void initialize() override;

private:
    QPointer<StandInWindow> m_window;
    AttendeesWindow *m_attendeesWindow = nullptr;
};
