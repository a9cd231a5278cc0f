/*
 * Holds one row's vote count with the text-sorting object that decides between rows of equal
 * votes; the comparison itself is done by the table's view model.
 */
#pragma once
// A general-answer row's votes as a sort key, paired with the row's text-sorting object.

#include "results/general/TWGeneralAnswerResponseSortingAdapter.h"

class TWGeneralAnswerVotesSortingAdapter {
public:
    TWGeneralAnswerVotesSortingAdapter(
        qint64 responses, const TWGeneralAnswerResponseSortingAdapterPtr &responseAdapter)
        : m_responses(responses)
        , m_responseAdapter(responseAdapter)
    {
    }
    qint64 responses() const { return m_responses; }
    void setResponses(qint64 responses) { m_responses = responses; }
    // May be null, in which case rows with equal votes count as tied.
    TWGeneralAnswerResponseSortingAdapterPtr responseAdapter() const { return m_responseAdapter; }
    void setResponseAdapter(const TWGeneralAnswerResponseSortingAdapterPtr &responseAdapter)
    {
        m_responseAdapter = responseAdapter;
    }

private:
    qint64 m_responses = 0;
    TWGeneralAnswerResponseSortingAdapterPtr m_responseAdapter;
};
