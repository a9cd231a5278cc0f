#pragma once
// What a results window reads of its polling session: the questions in order with one results adapter
// each, the score settings, whether the session is a past one (and which), and whether a request runs.
// The session's model lives above the results views, so it reaches them through this interface.

#include "results/ResultsAdapter.h"

#include "records/KeloQuestionV5.h"
#include "records/KeloScoreSettings.h"
#include "records/PastSessionV3.h"

#include <QString>

#include <memory>
#include <vector>

class QObject;
class TWExportModel;

class TWResultsSessionSource {
public:
    virtual ~TWResultsSessionSource() = default;

    virtual std::vector<KeloQuestionV5Ptr> sortedQuestions() const = 0;
    // One per question, in the same order.
    virtual std::vector<ResultsAdapterPtr> sortedResultsAdapters() const = 0;
    virtual bool isPastSession() const = 0;
    virtual PastSessionV3Ptr pastSession() const = 0;
    virtual qint64 networkActivityCount() const = 0;
    virtual KeloScoreSettingsPtr scoreSettings() const = 0;

    // What the results windows and their collection ask of a session beyond reading it. A session
    // that offers none of it (a gallery sample) keeps these defaults.
    // The object the session posts its news with ("onQuestionDeleted"), or null.
    virtual QObject *notificationSender() const { return nullptr; }
    virtual bool isEndSessionRequestInProgress() const { return false; }
    virtual bool isAnyQuestionGraded() const { return false; }
    virtual void setScoreSettings(const KeloScoreSettingsPtr &) { }
    virtual void loadQuestionHistory() { }
    // Asks, then deletes the question at the index.
    virtual void deleteQuestion(qsizetype) { }
    virtual void toggleSessionQuestionScreenshotsViewable() { }
    virtual void toggleSessionResultsViewable() { }
    // What the share buttons show: the instructor's last choice while a change of it is out.
    virtual bool isSessionVisibilityShown(bool isScreenshots) const
    {
        const PastSessionV3Ptr past = pastSession();
        return past && (isScreenshots ? past->questionScreenshotsViewable() : past->resultsViewable());
    }
    // Whether a change of the visibility is still on its way to the service (its switch says so).
    virtual bool isSessionVisibilitySending(bool) const { return false; }
    // A past session's export, with the text of its course's identifier.
    virtual TWExportModel *exportModel() const { return nullptr; }
    virtual QString courseIdText() const { return QString(); }
};
using TWResultsSessionSourcePtr = std::shared_ptr<TWResultsSessionSource>;
