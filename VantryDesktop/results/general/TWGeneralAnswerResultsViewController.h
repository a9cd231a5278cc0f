#pragma once
// The general-answer table of a numeric or short-answer question: a check box, the answer, its votes,
// its share and its points per row, and "Other" last. Checking a row or ending a points entry posts a
// grading notification; sorting by a column keeps invalid answers and "Other" at the bottom. The
// instructor's remote moves the selected row.

#include "results/ResultsGradingNotifications.h"
#include "results/general/TWGeneralAnswerResultsViewModel.h"

#include "observation/Observation.h"

#include <QWidget>

class QTableView;

// Observed from any sender.
inline constexpr char kMoveHighlightRightForTableViewNotification[]
    = "moveHighlightRightForTableViewWithAnswerCount";
inline constexpr char kMoveHighlightLeftForTableViewNotification[]
    = "moveHighlightLeftForTableViewWithAnswerCount";

// Posts kToggleCorrectResponseNotification, kToggleResponseOtherNotification and
// kScoreResponseNotification with itself as sender.
class TWGeneralAnswerResultsViewController : public QWidget {
    Q_OBJECT
public:
    explicit TWGeneralAnswerResultsViewController(QWidget *parent = nullptr);
    ~TWGeneralAnswerResultsViewController() override;

    TWGeneralAnswerResultsViewModel *model() const { return m_model; }
    QTableView *tableView() const { return m_tableView; }

    // Builds the table and starts observing; call once the model's results model is set.
    void loadView();
    void createObservers();
    void removeObservers();
    // Also cleans up the view model; safe twice.
    void cleanup();

    // The check box of a row was toggled, by a click or the remote.
    void checkmarkPressed(int row);
    void controlTextDidEndEditing(int row, const QString &text);
    void moveHighlightRight();
    void moveHighlightLeft();
    // The highlighted row, -1 for none.
    int selectedRow() const;

private:
    int answerCount() const;
    void selectRow(int row);

    TWGeneralAnswerResultsViewModel *m_model;
    QTableView *m_tableView = nullptr;
    Observation m_scoreFieldsObservation;
};
