#pragma once
// The small table under a target question's picture: category, votes, percent and points, the points
// editable in a past session. It rebuilds on every "updateTargetResults" from any window, and an ended
// points entry posts the question's three category scores for the session model to send.

#include "results/ResultsGradingNotifications.h"
#include "results/target/TWTargetResultsTableViewModel.h"

#include "observation/Observation.h"

#include <QWidget>

#include <memory>
#include <optional>

class QTableWidget;
class TWIndexTextField;
class TWNumericInputFormatter;

// Posts kScoreTargetResponseNotification with the controller as sender.

class TWTargetResultsTableViewController : public QWidget {
    Q_OBJECT
public:
    enum Column { ResponseColumn, VotesColumn, PercentColumn, PointsColumn, ColumnCount };

    explicit TWTargetResultsTableViewController(QWidget *parent = nullptr);
    ~TWTargetResultsTableViewController() override;

    TWTargetResultsTableViewModel *model() const { return m_model; }
    QTableWidget *tableView() const { return m_tableView; }
    // The points field of a row, or null.
    TWIndexTextField *pointsField(int row) const;

    // Builds the table and starts observing; call once the model's results model is set.
    void loadView();
    void createObservers();
    void removeObservers();
    // Also cleans up the table model (and through it the window's session link); safe twice.
    void cleanup();

    void updateTargetResults();
    void reloadData();
    // Reorders the rows by one column, and keeps that order across rebuilds.
    void sortByColumn(int column, Qt::SortOrder order);
    // The instructor's click on a header: as sortByColumn once the entry open in a points field is taken or
    // let go (TWUnsavedTextRegistry::mayLeave); kept, the order and the header's indicator stay.
    void headerSorted(int column, Qt::SortOrder order);
    // A points entry ended: an entry that is no number is dropped and the shown points come back.
    void controlTextDidEndEditing(TWIndexTextField *field);

private:
    // Whether a points field holds an entry not yet taken: typed, or refused.
    bool hasOpenEntry() const;
    static void sortRows(QList<TWTargetResultsTableAdapterPtr> &rows, int column, Qt::SortOrder order);

    TWTargetResultsTableViewModel *m_model;
    QTableWidget *m_tableView = nullptr;
    TWNumericInputFormatter *m_pointsFormatter = nullptr;
    // The question whose points the fields show: an entry typed for it stays while its answers arrive, and is
    // taken for it.
    KeloQuestionV5Ptr m_fieldsQuestion;
    Observation m_scoreFieldsObservation;
    // The order the instructor chose (-1: the model's own).
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
