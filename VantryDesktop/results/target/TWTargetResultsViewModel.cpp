/*
 * Pulls the results model's selected question into the target view's properties.
 * updateTargetResults reads the index and the session's adapters afresh, then passes the values
 * through setters that signal only on a change, so it can run on every refresh. cleanup breaks the
 * link at the end.
 */
#include "results/target/TWTargetResultsViewModel.h"

#include "results/ResultsLog.h"

TWTargetResultsViewModel::TWTargetResultsViewModel(QObject *parent)
    : QObject(parent)
{
    qCDebug(lcKeloResults) << "target results view model made" << this;
}

TWTargetResultsViewModel::~TWTargetResultsViewModel()
{
    qCDebug(lcKeloResults) << "target results view model released" << this;
}

void TWTargetResultsViewModel::setImage(const QImage &image)
{
    // The session keeps each picture once decoded: every refresh hands over the same image, which
    // the view need not take (and scale) again.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    emit imageChanged();
}

void TWTargetResultsViewModel::setIsGradeTargetTrackingRegionEnabled(bool enabled)
{
    if (m_isGradeTargetTrackingRegionEnabled == enabled)
        return;
    m_isGradeTargetTrackingRegionEnabled = enabled;
    emit isGradeTargetTrackingRegionEnabledChanged();
}

void TWTargetResultsViewModel::setIsGradeResponsesViewHidden(bool hidden)
{
    if (m_isGradeResponsesViewHidden == hidden)
        return;
    m_isGradeResponsesViewHidden = hidden;
    emit isGradeResponsesViewHiddenChanged();
}

void TWTargetResultsViewModel::updateTargetResults()
{
    if (!m_resultsModel || !m_resultsModel->pollingSessionModel())
        return;
    const qint64 index = m_resultsModel->selectedQuestionIndex();
    const auto adapters = m_resultsModel->pollingSessionModel()->sortedResultsAdapters();
    if (index < 0 || index >= qint64(adapters.size()) || !adapters[std::size_t(index)])
        return;
    const ResultsAdapterPtr &adapter = adapters[std::size_t(index)];
    setImage(adapter->image());
    const KeloQuestionV5Ptr question = adapter->question();
    // A missing question counts as not stopped, so grading goes off rather than keeping the last
    // question's state.
    setIsGradeTargetTrackingRegionEnabled(question && question->endDate().has_value());
}

void TWTargetResultsViewModel::cleanup()
{
    // The session is cleared through the model first, since the pointer to the model is dropped
    // right after; a second call finds null and does nothing more.
    if (m_resultsModel)
        m_resultsModel->setPollingSessionModel(nullptr);
    m_resultsModel = nullptr;
}
