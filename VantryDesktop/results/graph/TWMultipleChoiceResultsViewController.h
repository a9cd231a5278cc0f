#pragma once
// A polling multiple-choice question's results: the answer graph and the five answer-points fields
// under it. A click on a bar or an ended points entry only posts a grading notification; the view
// changes when the results model posts "updateGraph". The instructor's remote moves the highlight.

#include "results/ResultsGradingNotifications.h"
#include "results/graph/TWGraphViewDelegate.h"
#include "results/window/TWResultsViewModel.h"

#include "observation/Observation.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class TWGraphView;
class TWTextFieldsView;
class TWNumericInputFormatter;

// Observed from any sender.
inline constexpr char kMoveHighlightRightForGraphViewNotification[] = "moveHightlightRightForGraphView";
inline constexpr char kMoveHighlightLeftForGraphViewNotification[] = "moveHighlightLeftForGraphView";

// Posts kToggleCorrectResponseNotification and kScoreResponseNotification with itself as sender.
class TWMultipleChoiceResultsViewController : public QWidget, public TWGraphViewDelegate {
    Q_OBJECT
public:
    explicit TWMultipleChoiceResultsViewController(QWidget *parent = nullptr);
    ~TWMultipleChoiceResultsViewController() override;

    TWResultsViewModel *resultsModel() const { return m_resultsModel; }
    // Set before loadView(), so the observers are registered on this model.
    void setResultsModel(TWResultsViewModel *model) { m_resultsModel = model; }
    TWGraphView *graphView() const { return m_graphView; }
    TWTextFieldsView *answerScoresFieldsView() const { return m_answerScoresFieldsView; }
    // "N answers match no choice" under the score fields; hidden while every answer is a choice.
    QLabel *unmatchedAnswersLabel() const { return m_unmatchedAnswersLabel; }

    void loadView();
    void createObservers();
    void removeObservers();
    // Makes this the handler of every points field again.
    void updateAnswerScoresFieldsDelegate();
    // Stops observing and lets the session go; safe twice.
    void cleanup();

    void updateGraph();
    void moveHighlightRightForGraphView();
    void moveHighlightLeftForGraphView();
    void graphView(TWGraphView *view, int index) override;
    void controlTextDidEndEditing(QLineEdit *field);

private:
    bool sessionHasQuestions() const;
    QVariant questionIndex() const;

    QPointer<TWResultsViewModel> m_resultsModel;
    TWGraphView *m_graphView = nullptr;
    TWTextFieldsView *m_answerScoresFieldsView = nullptr;
    QLabel *m_unmatchedAnswersLabel = nullptr;
    TWNumericInputFormatter *m_pointsFormatter = nullptr;
    // The question whose points the fields show: an entry typed for it stays while its answers arrive, and is
    // taken for it.
    KeloQuestionV5Ptr m_scoreFieldsQuestion;
    Observation m_gradableObservation;
    QList<QMetaObject::Connection> m_fieldConnections;
};
