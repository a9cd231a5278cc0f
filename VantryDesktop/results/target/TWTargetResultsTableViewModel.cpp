/*
 * Reads the selected question through a TargetResponsesAdapter and turns its votes, percents and
 * scores into one or two table rows. The table controller calls setup on a results update, then
 * sorts the list in place and draws from it. The identifier stored beside a row's label tells the
 * controller which score an edited points field belongs to.
 */
#include "results/target/TWTargetResultsTableViewModel.h"

#include "results/ResultsLog.h"
#include "results/TargetResponsesAdapter.h"

#include "notifications/NotificationCenter.h"

namespace {

TWTargetResultsTableAdapterPtr row(
    const QString &response, qint64 votes, const QString &percent, double points, const QString &identifier)
{
    auto adapter = std::make_shared<TWTargetResultsTableAdapter>();
    adapter->setResponse(response);
    adapter->setVotes(votes);
    adapter->setPercent(percent);
    adapter->setPoints(points);
    adapter->setIdentifier(identifier);
    return adapter;
}

} // namespace

TWTargetResultsTableViewModel::TWTargetResultsTableViewModel(QObject *parent)
    : QObject(parent)
{
    qCDebug(lcKeloResults) << "target results table model made" << this;
    createObservers();
}

TWTargetResultsTableViewModel::~TWTargetResultsTableViewModel()
{
    qCDebug(lcKeloResults) << "target results table model released" << this;
    removeObservers();
}

void TWTargetResultsTableViewModel::setup()
{
    // Both early returns come before the clear, so without a session or with an index out of range
    // the previous rows stay. With 3 questions, index 2 passes while -1 and 3 change nothing.
    if (!m_resultsModel || !m_resultsModel->pollingSessionModel())
        return;
    const TWResultsSessionSourcePtr session = m_resultsModel->pollingSessionModel();
    const std::vector<KeloQuestionV5Ptr> questions = session->sortedQuestions();
    const qint64 index = m_resultsModel->selectedQuestionIndex();
    if (questions.empty() || index < 0 || index >= qint64(questions.size()))
        return;
    m_responses.clear();
    const TargetResponsesAdapter adapter(questions[std::size_t(index)], session->scoreSettings());
    // Goes out between the clear and the appends, so responses() is empty at this point; the
    // graded state travels in the user info.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTargetResultsUINotification), this,
        { { QString::fromLatin1(kIsTargetQuestionGradedKey), adapter.isTargetQuestionGraded() } });
    const QString correct = QString::fromLatin1(kTargetScoreCorrectKey);
    const QString incorrect = QString::fromLatin1(kTargetScoreIncorrectKey);
    if (adapter.isTargetQuestionGraded()) {
        m_responses.append(row(correct, adapter.correctVotes(), adapter.correctPercentString(),
            adapter.correctScore(), correct));
        m_responses.append(row(incorrect, adapter.incorrectVotes(), adapter.incorrectPercentString(),
            adapter.incorrectScore(), incorrect));
    } else {
        // The label is the total text but the identifier is the ungraded key, which the controller
        // matches when it posts an edited score.
        m_responses.append(row(QString::fromLatin1(kTargetTotalRowText), adapter.ungradedVotes(),
            QString::fromLatin1(kTargetTotalPercentText), adapter.ungradedScore(),
            QString::fromLatin1(kTargetScoreUngradedKey)));
    }
}

void TWTargetResultsTableViewModel::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWTargetResultsTableViewModel::cleanup()
{
    removeObservers();
    // Needs the pointer that the next statement drops; a second call finds it null and skips this.
    if (m_resultsModel)
        m_resultsModel->setPollingSessionModel(nullptr);
    m_resultsModel = nullptr;
}
