/*
 * Forwards each request of a results window to the polling session model, testing the weak pointer
 * first because Qt clears it when the model is destroyed. Reads then fall back to false, zero,
 * null or an empty value, and commands do nothing, so a source can outlive its model. No session
 * state is kept here: two reads in a row can differ if the session changes or ends between them.
 */
#include "session/TWPollingSessionResultsSource.h"

#include "session/TWPollingSessionModel.h"

TWPollingSessionResultsSource::TWPollingSessionResultsSource(TWPollingSessionModel *model)
    : m_model(model)
{
}

TWResultsSessionSourcePtr TWPollingSessionResultsSource::sourceFor(TWPollingSessionModel *model)
{
    // The shared pointer owns the source alone, not the model. Two calls for one model give two
    // separate sources.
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
    // Null has two causes here: a model that is gone, or one that itself returns no past session.
    return m_model ? m_model->pastSession() : nullptr;
}

bool TWPollingSessionResultsSource::isSessionVisibilityShown(bool isScreenshots) const
{
    return m_model && m_model->isSessionVisibilityShown(isScreenshots);
}

bool TWPollingSessionResultsSource::isSessionVisibilitySending(bool isScreenshots) const
{
    return m_model && m_model->isSessionVisibilitySending(isScreenshots);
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

QObject *TWPollingSessionResultsSource::notificationSender() const
{
    // No test is needed: the weak pointer converts to a plain pointer, which is null once the
    // model is destroyed.
    return m_model;
}

bool TWPollingSessionResultsSource::isEndSessionRequestInProgress() const
{
    return m_model && m_model->isEndSessionRequestInProgress();
}

bool TWPollingSessionResultsSource::isAnyQuestionGraded() const
{
    return m_model && m_model->isAnyQuestionGraded();
}

void TWPollingSessionResultsSource::setScoreSettings(const KeloScoreSettingsPtr &settings)
{
    if (m_model)
        m_model->setScoreSettings(settings);
}

void TWPollingSessionResultsSource::loadQuestionHistory()
{
    if (m_model)
        m_model->loadQuestionHistory();
}

void TWPollingSessionResultsSource::deleteQuestion(qsizetype index)
{
    if (m_model)
        m_model->deleteQuestion(index);
}

void TWPollingSessionResultsSource::toggleSessionQuestionScreenshotsViewable()
{
    if (m_model)
        m_model->toggleSessionQuestionScreenshotsViewable();
}

void TWPollingSessionResultsSource::toggleSessionResultsViewable()
{
    if (m_model)
        m_model->toggleSessionResultsViewable();
}

QString TWPollingSessionResultsSource::courseIdText() const
{
    // The course is tested as well as the model, since a live session without a course would
    // otherwise be dereferenced. Both cases give an empty string.
    return m_model && m_model->course() ? m_model->course()->identifier() : QString();
}

TWExportModel *TWPollingSessionResultsSource::exportModel() const
{
    return m_model ? m_model->exportModel() : nullptr;
}
