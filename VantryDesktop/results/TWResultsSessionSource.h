#pragma once
// What a results window reads of its polling session: the questions in order with one results adapter
// each, the score settings, whether the session is a past one (and which), and whether a request runs.
// The session's model lives above the results views, so it reaches them through this interface.

#include "results/ResultsAdapter.h"

#include "records/KeloQuestionV5.h"
#include "records/KeloScoreSettings.h"
#include "records/PastSessionV3.h"

#include <memory>
#include <vector>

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
};
using TWResultsSessionSourcePtr = std::shared_ptr<TWResultsSessionSource>;
