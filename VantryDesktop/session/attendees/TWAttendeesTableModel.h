#pragma once
// The rows of the attendees table: who attends and who does not, merged from the course's
// attendance check, the live polling session (joins and leaves) and the live quizzing session
// (participants and their progress). Decides which list the table shows and what its right-hand
// column is. User ids are compared without regard to case everywhere.
//
// Main thread only; owned by the attendees table's controller.

#include "live/TWAttendeesQuizzingSession.h"
#include "session/TWPollingSessionModel.h"
#include "session/attendees/TWAttendanceSessionAttendeeAdapter.h"
#include "session/attendees/TWAttendanceSessionAttendeesAdaptersContainer.h"

#include "records/TWAttendanceSessionParticipantV1.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

using TWAttendeesTableRow = std::shared_ptr<TWAttendanceSessionAttendeesAdaptersContainer>;
using TWAttendeesTableRows = QList<TWAttendeesTableRow>;

// The titles of the right-hand column.
inline constexpr char kRespondedColumnTitle[] = "Responded";
inline constexpr char kProgressColumnTitle[] = "Progress";

class TWAttendeesTableModel {
public:
    // Without a session attached, attendance counts as not running whatever the flag says.
    TWAttendeesTableModel(TWPollingSessionModel *pollingSessionModel,
        const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive);

    // A caller that may change the rows makes the next responses update copy every mark.
    TWAttendeesTableRows &attendingAdapters()
    {
        rowsChanged();
        return m_attendingAdapters;
    }
    const TWAttendeesTableRows &attendingAdapters() const { return m_attendingAdapters; }
    TWAttendeesTableRows &notAttendingAdapters()
    {
        rowsChanged();
        return m_notAttendingAdapters;
    }
    const TWAttendeesTableRows &notAttendingAdapters() const { return m_notAttendingAdapters; }

    // The owner of the polling session model keeps it; a model deleted by its owner reads as none.
    TWPollingSessionModel *pollingSessionModel() const { return m_pollingSessionModel; }
    void setPollingSessionModel(TWPollingSessionModel *model);
    TWAttendeesQuizzingSessionPtr quizzingSessionModel() const { return m_quizzingSessionModel; }
    void setQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model);
    bool isPollingSessionActive() const { return m_isPollingSessionActive; }
    bool isQuizzingSessionActive() const { return m_isQuizzingSessionActive; }
    bool isAttendanceSessionActive() const { return m_isAttendanceSessionActive; }
    // Turning attendance off during a session drops the rows that only the attendance check
    // knows; the session's own rows stay.
    void setIsAttendanceSessionActive(bool active);
    bool isAttendingDrawerCollapsed() const { return m_isAttendingDrawerCollapsed; }
    void setIsAttendingDrawerCollapsed(bool collapsed) { m_isAttendingDrawerCollapsed = collapsed; }
    bool isNotAttendingDrawerCollapsed() const { return m_isNotAttendingDrawerCollapsed; }
    void setIsNotAttendingDrawerCollapsed(bool collapsed) { m_isNotAttendingDrawerCollapsed = collapsed; }

    qsizetype attendingCount() const { return m_attendingAdapters.size(); }
    qsizetype notAttendingCount() const { return m_notAttendingAdapters.size(); }
    bool isTableDataSourceAttendingAdapters() const;
    bool isTableDataSourceNotAttendingAdapters() const;
    // The list the table shows, or null when it shows none; through the changeable one a caller may
    // reorder it (sorting).
    TWAttendeesTableRows *shownAdapters();
    const TWAttendeesTableRows *shownAdapters() const;
    bool isRightColumnHidden() const;
    QString rightColumnTitleString() const;

    // Attendance participants: a full state replaces both lists, check-ins add to them.
    void setupAttendeesAdapters(
        const QList<TWAttendanceSessionParticipantV1Ptr> &participants, bool isSettingUpFullState);
    // A polling attendee joined: its row takes the newer attendee, or it gets a row of its own.
    void addPollingSessionAttendee(const TWPollingSessionAttendeeAdapterPtr &attendee);
    void removePollingSessionAttendees(const QList<TWPollingSessionAttendeeAdapterPtr> &attendees);
    void updatePollingAttendeesRespondedStatusAfterPollDidStart();
    // Copies the session's responded marks to the rows; whether any row's mark changed.
    bool updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate();
    void updateQuizzingSessionAttendees();
    // The session's rows become attendance rows, all attending.
    void setupAfterPollingSessionDidEnd();
    void setupAfterQuizzingSessionDidEnd();
    void removeAttendeeFromNotAttendingListWithUserId(const QString &userId);
    void cleanupAttendanceSessionAttendees();
    // Cleans up and lets go of both attached sessions.
    void cleanup();

private:
    bool isSessionAttached() const { return m_isPollingSessionActive || m_isQuizzingSessionActive; }
    void rowsChanged()
    {
        m_respondedMarksInSync = false;
        m_joinIndexValid = false;
        m_notAttendingIndexValid = false;
    }
    qsizetype joinRowOfUser(const QString &foldedUserId);
    void indexNotAttendingRow(const TWAttendeesTableRow &row, int change);

    TWAttendeesTableRows m_attendingAdapters;
    TWAttendeesTableRows m_notAttendingAdapters;
    QPointer<TWPollingSessionModel> m_pollingSessionModel;
    TWAttendeesQuizzingSessionPtr m_quizzingSessionModel;
    bool m_isPollingSessionActive = false;
    bool m_isQuizzingSessionActive = false;
    bool m_isAttendanceSessionActive = false;
    bool m_isAttendingDrawerCollapsed = false;
    bool m_isNotAttendingDrawerCollapsed = true;
    // While the rows and their marks are unchanged since the last copy of the marks, a responses
    // update copies only the marks set since (the session's responded attendees from
    // m_respondedMarksCopied on), through the rows' polling attendees by case-folded user id.
    bool m_respondedMarksInSync = false;
    qsizetype m_respondedMarksCopied = 0;
    QHash<QString, TWPollingSessionAttendeeAdapterPtr> m_pollingAttendeesByUserId;
    // A class joins one student at a time: each join finds its row through these instead of a
    // search of every row. By case-folded user id: the first attending row whose polling or
    // attendance attendee is the user (as the search in order finds it), and how many not-attending
    // rows hold the user. Built when a join needs them and kept by joins; any other change of the
    // rows drops them.
    QHash<QString, qsizetype> m_joinRowByUser;
    bool m_joinIndexValid = false;
    QHash<QString, int> m_notAttendingRowsByUser;
    bool m_notAttendingIndexValid = false;
};
