#pragma once
// The rows of the target results table, rebuilt from the results window's selected question: one
// "Total" row before the question is graded, "Correct" and "Incorrect" rows after.

#include "results/target/TWTargetResultsTableAdapter.h"
#include "results/window/TWResultsViewModel.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Posted with the table model as sender; user info "isTargetQuestionGraded" (bool).
inline constexpr char kUpdateTargetResultsUINotification[] = "updateTargetResultsUI";
inline constexpr char kIsTargetQuestionGradedKey[] = "isTargetQuestionGraded";
// Row labels.
inline constexpr char kTargetTotalRowText[] = "Total";
inline constexpr char kTargetTotalPercentText[] = "100";

class TWTargetResultsTableViewModel : public QObject {
    Q_OBJECT
public:
    explicit TWTargetResultsTableViewModel(QObject *parent = nullptr);
    ~TWTargetResultsTableViewModel() override;

    // The window's view model; set before the table's view loads.
    TWResultsViewModel *resultsModel() const { return m_resultsModel; }
    void setResultsModel(TWResultsViewModel *model) { m_resultsModel = model; }
    QList<TWTargetResultsTableAdapterPtr> &responses() { return m_responses; }
    const QList<TWTargetResultsTableAdapterPtr> &responses() const { return m_responses; }

    // Rebuilds the rows for the selected index; an index outside the questions leaves them.
    void setup();

    void createObservers() { }
    void removeObservers();
    // Also drops the window's session, which this table is the last to clean up.
    void cleanup();

private:
    QPointer<TWResultsViewModel> m_resultsModel;
    QList<TWTargetResultsTableAdapterPtr> m_responses;
};
