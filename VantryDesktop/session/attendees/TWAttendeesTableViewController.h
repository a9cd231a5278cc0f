#pragma once
// Shows the rows of the attendees table model in the attendees window: a name column and a
// right-hand column with the responded marks of a polling session or the progress of a quizzing
// session. Keeps the model in step with what the window tells it, sorts the shown list in place on
// a header click and greys quizzing rows that are done. The attendees window is its only user.
//
// Main thread only. The owner calls cleanup() before letting it go.

#include "session/attendees/TWAttendeesSortDescriptor.h"
#include "session/attendees/TWAttendeesTableModel.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class NameColumnTableCellView;
class QTableView;
class QVBoxLayout;

class RightColumnTableCellView;
class TWAttendeesTableDataSource;

class TWAttendeesTableViewController : public QObject {
    Q_OBJECT
public:
    // The two columns, by position.
    enum Column { NameColumn = 0, RightColumn = 1 };

    // What one cell shows.
    struct CellContent {
        QString text;
        Qt::Alignment alignment = Qt::AlignLeft;
        // The palette's text colour when absent.
        std::optional<QColor> color;
    };

    // Observes "onPollingStarted" and "pollingSessionAttendeesResponsesDidUpdate" of the polling session
    // attached, and of no other: the window is shared by the sessions started one after the other.
    TWAttendeesTableViewController(TWPollingSessionModel *pollingSessionModel,
        const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive,
        QObject *parent = nullptr);
    ~TWAttendeesTableViewController() override;

    // The table with its top spacing, for the window to place.
    QWidget *view() const { return m_view; }
    QTableView *tableView() const { return m_tableView; }
    // Null after cleanup().
    TWAttendeesTableModel *model() const { return m_model.get(); }

    // ---- Forwarded to the model, then the table reloads ----
    void setupAttendeesAdapters(
        const QList<TWAttendanceSessionParticipantV1Ptr> &participants, bool isSettingUpFullState);
    void cleanupAttendanceSessionAttendees();
    void updateQuizzingSessionAttendees();
    void updateAfterPollingSessionAttendeeDidJoin(const TWPollingSessionAttendeeAdapterPtr &attendee);
    void updateAfterPollingSessionAttendeesDidLeave(
        const QList<TWPollingSessionAttendeeAdapterPtr> &attendees);
    void updatePollingAttendeesRespondedStatusAfterPollDidStart();
    void updateAttendeesRespondedStatusAfterPollingResponsesDidUpdate();
    void refreshTable() { reloadData(); }
    // ---- Forwarded without a reload ----
    void setupAfterPollingSessionDidEnd();
    void setupAfterQuizzingSessionDidEnd();

    qsizetype getAttendingCount() const;
    qsizetype getNotAttendingCount() const;

    void updatePollingSessionModel(TWPollingSessionModel *model);
    void updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model);
    void updateIsAttendingDrawerCollapsedState(bool collapsed);
    void updateIsNotAttendingDrawerCollapsedState(bool collapsed);
    void updateAttendanceSessionActiveState(bool active);
    void updateTableHeight(double height);
    void updateTableTopConstraintConstant(double constant);

    // Ends the observations and lets go of the model and its sessions; safe to call twice.
    void cleanup();

    // ---- The table ----
    void reloadData();
    qsizetype numberOfRows() const;
    CellContent cellContent(Column column, qsizetype row) const;
    // The column's reusable cell view, showing the row's cell; a text wider than width (when given)
    // is elided.
    QWidget *viewForTableColumn(Column column, qsizetype row, int width = -1);
    // Each column's sort prototype, as the sessions attached and the drawers say.
    void setupSortDescriptors();
    TWAttendeesSortDescriptor sortDescriptorPrototype(Column column) const;
    // The table's current ordering, the last clicked column first.
    const QList<TWAttendeesSortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    // A click on a column's header: that column's ordering first, reversed when it already was.
    void clickColumnHeader(Column column);
    // Sorts the shown list in place by the current ordering and reloads.
    void sortDescriptorsDidChange();

signals:
    // The lists may have changed (rows added, removed or moved between them): whoever shows their counts
    // counts again. Every change of the rows goes through the reload or the ends of a session, which send it.
    void listsChanged();

private:
    void observePollingSession(TWPollingSessionModel *model);
    void updateRightColumn();
    std::optional<QColor> quizzingColor(const TWQuizzingSessionAttendeeAdapter &attendee) const;
    CellContent rightCellContent(const TWAttendeesTableRow &row) const;
    TWAttendeesTableRow shownRow(qsizetype row) const;

    std::unique_ptr<TWAttendeesTableModel> m_model;
    QPointer<QWidget> m_view;
    QVBoxLayout *m_layout = nullptr;
    QTableView *m_tableView = nullptr;
    TWAttendeesTableDataSource *m_dataSource = nullptr;
    NameColumnTableCellView *m_nameCell = nullptr;
    RightColumnTableCellView *m_rightCell = nullptr;
    TWAttendeesSortDescriptor m_namePrototype;
    TWAttendeesSortDescriptor m_rightPrototype;
    std::optional<Column> m_sortColumn;
    QList<TWAttendeesSortDescriptor> m_sortDescriptors;
};
