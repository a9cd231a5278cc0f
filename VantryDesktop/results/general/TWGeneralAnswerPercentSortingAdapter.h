/*
 * Holds one row's percent next to a shared pointer to its text key, so a comparison by percent can
 * also reach the answer's text.
 */
#pragma once
// A general-answer row's percent as a sort key, paired with the row's text-sorting object.

#include "results/general/TWGeneralAnswerResponseSortingAdapter.h"

class TWGeneralAnswerPercentSortingAdapter {
public:
    TWGeneralAnswerPercentSortingAdapter(
        double percentValue, const TWGeneralAnswerResponseSortingAdapterPtr &responseAdapter)
        : m_percentValue(percentValue)
        , m_responseAdapter(responseAdapter)
    {
    }
    double percentValue() const { return m_percentValue; }
    void setPercentValue(double percentValue) { m_percentValue = percentValue; }
    TWGeneralAnswerResponseSortingAdapterPtr responseAdapter() const { return m_responseAdapter; }
    // Replaces only the pointer; the percent stays, so a caller moving this key to another answer
    // must set both.
    void setResponseAdapter(const TWGeneralAnswerResponseSortingAdapterPtr &responseAdapter)
    {
        m_responseAdapter = responseAdapter;
    }

private:
    double m_percentValue = 0;
    TWGeneralAnswerResponseSortingAdapterPtr m_responseAdapter;
};
