#include "session/TWPollingSessionResultsSource.h"

#include "session/TWPollingSessionModel.h"

TWPollingSessionResultsSource::TWPollingSessionResultsSource(TWPollingSessionModel *model)
    : m_model(model)
{
}

TWResultsSessionSourcePtr TWPollingSessionResultsSource::sourceFor(TWPollingSessionModel *model)
{
    return std::make_shared<TWPollingSessionResultsSource>(model);
}

std::vector<KeloQuestionV5Ptr> TWPollingSessionResultsSource::sortedQuestions() const
{
    return m_model ? m_model->sortedQuestions() : std::vector<KeloQuestionV5Ptr>();
}

std::vector<ResultsAdapterPtr> TWPollingSessionResultsSource::sortedResultsAdapters() const
{
    return m_model ? m_model->sortedResultsAdapters() : std::vector<ResultsAdapterPtr>();
}

bool TWPollingSessionResultsSource::isPastSession() const
{
    return m_model && m_model->isPastSession();
}

PastSessionV3Ptr TWPollingSessionResultsSource::pastSession() const
{
    return m_model ? m_model->pastSession() : nullptr;
}

qint64 TWPollingSessionResultsSource::networkActivityCount() const
{
    return m_model ? m_model->networkActivityCount() : 0;
}

KeloScoreSettingsPtr TWPollingSessionResultsSource::scoreSettings() const
{
    // The record defaults stand in for a session that is gone, so adapters always have settings.
    return m_model ? m_model->scoreSettings() : KeloScoreSettings::scoreSettings();
}
