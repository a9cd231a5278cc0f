#pragma once
// Hands a polling session model to the results windows, which know the session only through
// TWResultsSessionSource. Holds the model weakly: once the session is gone the windows read an empty
// session, which leaves them as they are.

#include "results/window/TWResultsSessionSource.h"

#include <QPointer>

class TWPollingSessionModel;

class TWPollingSessionResultsSource : public TWResultsSessionSource {
public:
    explicit TWPollingSessionResultsSource(TWPollingSessionModel *model);

    static TWResultsSessionSourcePtr sourceFor(TWPollingSessionModel *model);

    TWPollingSessionModel *model() const { return m_model; }

    std::vector<KeloQuestionV5Ptr> sortedQuestions() const override;
    std::vector<ResultsAdapterPtr> sortedResultsAdapters() const override;
    bool isPastSession() const override;
    PastSessionV3Ptr pastSession() const override;
    bool isSessionVisibilityShown(bool isScreenshots) const override;
    bool isSessionVisibilitySending(bool isScreenshots) const override;
    qint64 networkActivityCount() const override;
    KeloScoreSettingsPtr scoreSettings() const override;
    QObject *notificationSender() const override;
    bool isEndSessionRequestInProgress() const override;
    bool isAnyQuestionGraded() const override;
    void setScoreSettings(const KeloScoreSettingsPtr &settings) override;
    void loadQuestionHistory() override;
    void deleteQuestion(qsizetype index) override;
    void toggleSessionQuestionScreenshotsViewable() override;
    void toggleSessionResultsViewable() override;
    TWExportModel *exportModel() const override;
    QString courseIdText() const override;

private:
    QPointer<TWPollingSessionModel> m_model;
};
