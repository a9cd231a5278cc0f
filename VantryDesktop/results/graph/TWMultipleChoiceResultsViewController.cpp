/*
 * Builds the answer graph and its points fields, and refills both from the selected question each
 * time the results model posts its update. The response adapters turn the question's answers into
 * one bucket per letter, and the same index then picks the bucket, the bar and the points field.
 * User input goes the other way: a clicked bar or an ended entry leaves as a notification with a
 * question index and an answer letter, and no stored result is changed here. The observers are
 * registered at the end of loadView() and removed by cleanup() or the destructor.
 */
#include "results/graph/TWMultipleChoiceResultsViewController.h"

#include "results/BucketedResponseAdapter.h"
#include "results/ResponsesAdapter.h"
#include "results/ResultsLog.h"
#include "results/UnmatchedAnswers.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWGraphViewBarChartRenderer.h"
#include "results/graph/TWTextFieldsView.h"

#include "notifications/NotificationCenter.h"
#include "records/KeloQuestionFields.h"
#include "widgets/TWDetachFields.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TWMultipleChoiceResultsViewController::TWMultipleChoiceResultsViewController(QWidget *parent)
    : QWidget(parent)
{
    qCDebug(lcKeloResults) << "multiple-choice results view made" << this;
}

TWMultipleChoiceResultsViewController::~TWMultipleChoiceResultsViewController()
{
    qCDebug(lcKeloResults) << "multiple-choice results view released" << this;
    // The registered callbacks hold a bare this, so they go first. The graph view is a child
    // widget that outlives this destructor body, because QWidget deletes children later, so its
    // delegate pointer is cleared as well.
    removeObservers();
    if (m_graphView)
        m_graphView->setDelegate(nullptr);
    TWDetachFields::from(this, this);
}

void TWMultipleChoiceResultsViewController::loadView()
{
    // A second call stops here; otherwise it would add a second set of widgets and observers.
    if (m_graphView)
        return;
    m_graphView = new TWGraphView(this);
    m_graphView->setDelegate(this);
    auto renderer = TWGraphViewBarChartRenderer::barChartRenderer();
    // The renderer is set up before it is handed over, since the local pointer is null after
    // std::move.
    renderer->graphView(m_graphView, std::optional<QColor>(Qt::transparent));
    m_graphView->setRenderer(std::move(renderer));
    QStringList labels;
    // Bars show the letters in upper case, and graphView() lowers them again before posting: "B"
    // on the bar goes out as "b".
    for (const QString &label : TWTextFieldsView::answerLabels())
        labels.append(label.toUpper());
    m_graphView->setLabels(labels);
    m_answerScoresFieldsView = new TWTextFieldsView(this);
    m_answerScoresFieldsView->setMinimumHeight(40);
    m_pointsFormatter = TWNumericInputFormatter::questionPointsControlFormatter(this);
    // What is typed stays as typed: taken whole, or refused with the reason under the field.
    for (QLineEdit *field : m_answerScoresFieldsView->answerTextFields())
        TWNumericFieldCheck::attach(field, m_pointsFormatter);
    updateAnswerScoresFieldsDelegate();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_graphView, 1);
    layout->addWidget(m_answerScoresFieldsView);
    m_unmatchedAnswersLabel = new TWLabel(this);
    m_unmatchedAnswersLabel->setObjectName(QStringLiteral("unmatchedAnswersLabel"));
    m_unmatchedAnswersLabel->setTextFormat(Qt::PlainText);
    m_unmatchedAnswersLabel->setAlignment(Qt::AlignCenter);
    m_unmatchedAnswersLabel->hide();
    layout->addWidget(m_unmatchedAnswersLabel);
    createObservers();
}

void TWMultipleChoiceResultsViewController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Without a model just the two highlight observers are registered. setResultsModel() only
    // stores the pointer, so a model given later is not observed until this runs again.
    if (m_resultsModel) {
        center.addObserver(this, QString::fromLatin1(kUpdateGraphNotification), m_resultsModel.data(),
            [this](const Notification &) { updateGraph(); });
        m_gradableObservation = observe(
            m_resultsModel.data(), QStringLiteral("isSelectedQuestionGradable"),
            [this](const KeyValueChange &change) {
                if (change.hasNewValue() && m_graphView)
                    m_graphView->setAllowSelection(change.newValue.toBool());
            },
            ObservingOption::New | ObservingOption::Initial, this);
    }
    center.addObserver(this, QString::fromLatin1(kMoveHighlightRightForGraphViewNotification), nullptr,
        [this](const Notification &) { moveHighlightRightForGraphView(); });
    center.addObserver(this, QString::fromLatin1(kMoveHighlightLeftForGraphViewNotification), nullptr,
        [this](const Notification &) { moveHighlightLeftForGraphView(); });
}

void TWMultipleChoiceResultsViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_gradableObservation.unobserve();
}

void TWMultipleChoiceResultsViewController::updateAnswerScoresFieldsDelegate()
{
    // The old connections are cut first, so that repeated calls leave one handler per field and an
    // ended entry posts its score once.
    for (const QMetaObject::Connection &connection : std::as_const(m_fieldConnections))
        disconnect(connection);
    m_fieldConnections.clear();
    if (!m_answerScoresFieldsView)
        return;
    for (QLineEdit *field : m_answerScoresFieldsView->answerTextFields())
        m_fieldConnections.append(connect(
            field, &QLineEdit::editingFinished, this, [this, field] { controlTextDidEndEditing(field); }));
}

void TWMultipleChoiceResultsViewController::cleanup()
{
    // Observing ends before the session is cleared, so that clearing it cannot call back into
    // updateGraph(). With the model pointer null, sessionHasQuestions() is false, and later
    // updates or ended entries return early.
    removeObservers();
    if (m_resultsModel)
        m_resultsModel->setPollingSessionModel(nullptr);
    m_resultsModel = nullptr;
}

bool TWMultipleChoiceResultsViewController::sessionHasQuestions() const
{
    return m_resultsModel && m_resultsModel->pollingSessionModel()
        && !m_resultsModel->pollingSessionModel()->sortedQuestions().empty();
}

QVariant TWMultipleChoiceResultsViewController::questionIndex() const
{
    return QVariant::fromValue(m_resultsModel ? m_resultsModel->selectedQuestionIndex() : qint64(0));
}

void TWMultipleChoiceResultsViewController::updateGraph()
{
    if (!sessionHasQuestions() || !m_graphView)
        return;
    const ResponsesAdapter adapter(
        m_resultsModel->selectedQuestion(), m_resultsModel->pollingSessionModel()->scoreSettings());
    const QStringList labels = TWTextFieldsView::answerLabels();
    std::vector<BucketedResponseAdapter> buckets;
    buckets.reserve(size_t(labels.size()));
    for (const QString &label : labels)
        buckets.emplace_back(adapter, label);
    auto counts = JsonList::create();
    // The adapter lists every choice, answered or not; an unanswered question shows one empty bar.
    qint64 total = 0;
    for (const BucketedResponseAdapter &bucket : buckets)
        total += bucket.responses();
    // With counts 3, 0, 1, 0, 0 the total is 4 and all five are passed on, zeros included, so that
    // bar i stays answer i. With five zeros a single 0 is passed.
    if (total > 0) {
        for (const BucketedResponseAdapter &bucket : buckets)
            counts->append(bucket.responses());
    } else {
        counts->append(qint64(0));
    }
    m_graphView->setData(counts);
    // Unmatched answers are counted only for this question type; others pass 0.
    const bool multipleChoice
        = adapter.question() && adapter.question()->questionType() == kQuestionTypeMulti;
    const QString unmatched
        = unmatchedAnswersText(multipleChoice ? answersMatchingNoChoice(adapter.responses()) : 0);
    m_unmatchedAnswersLabel->setText(unmatched);
    m_unmatchedAnswersLabel->setVisible(!unmatched.isEmpty());
    for (int i = 0; i < int(buckets.size()); ++i)
        m_graphView->setCorrect(buckets[size_t(i)].isCorrect(), i);
    // New answers leave the points as they are: a field with the same text is not set (and redrawn) again,
    // and an entry typed and not yet taken (or refused, its reason shown) stays as typed. Another question
    // shows its own points.
    const KeloQuestionV5Ptr question = adapter.question();
    // The comparison has to come before the assignment below, which would otherwise make every
    // question look unchanged and keep a modified entry from the previous one.
    const bool sameQuestion = TWResultsViewModel::isSameQuestion(question, m_scoreFieldsQuestion);
    m_scoreFieldsQuestion = question;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QLineEdit *field = m_answerScoresFieldsView->answerTextFields().value(labels[i]);
        const QString score = buckets[size_t(i)].scoreString();
        if (!field || field->text() == score || (sameQuestion && field->isModified()))
            continue;
        // setText() also clears the field's modified flag and does not emit editingFinished, so
        // filling in a stored score never posts one.
        field->setText(score);
    }
}

void TWMultipleChoiceResultsViewController::moveHighlightRightForGraphView()
{
    if (!m_graphView)
        return;
    // Past the last bar the highlight goes to -1, no bar, and the next move enters at the first:
    // with five labels 3, 4, -1, 0.
    const int next = m_graphView->hoverIndex() + 1;
    m_graphView->setHoverIndex(next < m_graphView->labels().size() ? next : -1);
}

void TWMultipleChoiceResultsViewController::moveHighlightLeftForGraphView()
{
    if (!m_graphView)
        return;
    const int hover = m_graphView->hoverIndex();
    // The mirror of the move to the right: from 0 to -1, and from there to the last bar, index 4
    // of five.
    m_graphView->setHoverIndex(hover >= 0 ? hover - 1 : int(m_graphView->labels().size()) - 1);
}

void TWMultipleChoiceResultsViewController::graphView(TWGraphView *view, int index)
{
    // The index is checked against the labels because at() below requires one in range.
    if (!view || index < 0 || index >= view->labels().size())
        return;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kToggleCorrectResponseNotification), this,
        { { QString::fromLatin1(kQuestionIndexKey), questionIndex() },
            { QString::fromLatin1(kResponseKey), view->labels().at(index).toLower() } });
}

void TWMultipleChoiceResultsViewController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!field || !sessionHasQuestions() || !m_answerScoresFieldsView)
        return;
    // The letter is found by looking the field up in the map by pointer; a field that is not in it
    // gives an empty string and posts nothing.
    const QString response = m_answerScoresFieldsView->answerTextFields().key(field);
    if (response.isEmpty())
        return;
    // Taken: the stored points show from the next update on.
    field->setModified(false);
    // For the question the fields show, which the window may have left meanwhile (a question deleted: the
    // fields' view hiding ends the entry): never for the one shown now, nothing for one deleted.
    const std::optional<qint64> index = m_resultsModel->indexOfQuestion(m_scoreFieldsQuestion);
    if (!index)
        return;
    // Text from which the formatter gets no number is posted as 0 points.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kScoreResponseNotification), this,
        { { QString::fromLatin1(kQuestionIndexKey), QVariant::fromValue(*index) },
            { QString::fromLatin1(kScoreKey),
                m_pointsFormatter->getObjectValue(field->text()).value_or(0.0) },
            { QString::fromLatin1(kResponseKey), response } });
}
