#pragma once
// The rows of the general-answer table of a polling session's numeric or short-answer question: one
// per distinct answer, then "Other". Rebuilt on every "setupGeneralAnswerResponses" from anyone.
// Editing a check box or the points only reports the wish (checkmarkToggled, pointsEdited): the
// session model grades, and the rows come back through the next rebuild.

#include "results/general/TWGeneralAnswerAdaptersContainer.h"
#include "results/window/TWResultsViewModel.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class TWGeneralAnswerResultsViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckmarkColumn, ResponseColumn, VotesColumn, PercentColumn, PointsColumn, ColumnCount };

    explicit TWGeneralAnswerResultsViewModel(QObject *parent = nullptr);
    ~TWGeneralAnswerResultsViewModel() override;

    TWResultsViewModel *resultsModel() const { return m_resultsModel; }
    void setResultsModel(TWResultsViewModel *model);
    const std::vector<TWGeneralAnswerAdaptersContainerPtr> &responses() const { return m_responses; }
    // The question whose answers the rows show: a check or an entry is meant for it, whichever question the
    // window shows by the time it ends.
    KeloQuestionV5Ptr question() const { return m_question; }

    void setup();
    // Stops observing and lets the session go; safe twice.
    void cleanup();

    // -1 when row a comes before row b in the column's ascending order, 0 for a tie, 1 after.
    static int compareRows(
        const TWGeneralAnswerAdaptersContainer &a, const TWGeneralAnswerAdaptersContainer &b, int column);
    // Sorts the answers by one column; invalid answers keep their order after them, "Other" stays last.
    static void sortRows(
        std::vector<TWGeneralAnswerAdaptersContainerPtr> &rows, int column, Qt::SortOrder order);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The model keeps its values: a check or an entry is handed on as a signal.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Sorts the rows and keeps the order for every rebuild; the answers' own order (a numeric question's
    // by value) until the instructor picks another.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Redraws every row with the values held.
    void reload();

signals:
    void checkmarkToggled(int row);
    void pointsEdited(int row, const QString &text);

private:
    bool isRowIndex(const QModelIndex &index) const;
    bool isOtherRow(int row) const { return row == int(m_responses.size()) - 1; }

    QPointer<TWResultsViewModel> m_resultsModel;
    std::vector<TWGeneralAnswerAdaptersContainerPtr> m_responses;
    KeloQuestionV5Ptr m_question;
    int m_sortColumn = ResponseColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
