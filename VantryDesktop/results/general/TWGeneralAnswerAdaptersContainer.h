/*
 * Bundles what one table row needs, so that its values and sort keys travel together when rows are
 * reordered. The members are shared pointers set once by the constructor, and there are no
 * setters, so a row's parts are changed through the objects they point to or by building a new
 * container.
 */
#pragma once
// One row of the general-answer table: the row's values and its three sort keys. The "Other" row
// carries only its values.

#include "results/BucketedResponseAdapter.h"
#include "results/general/TWGeneralAnswerPercentSortingAdapter.h"
#include "results/general/TWGeneralAnswerResponseSortingAdapter.h"
#include "results/general/TWGeneralAnswerVotesSortingAdapter.h"

#include <memory>

class TWGeneralAnswerAdaptersContainer {
public:
    // The sort keys default to null, so a row can be made from its values alone; code that sorts
    // must check for null or leave such rows out.
    TWGeneralAnswerAdaptersContainer(std::shared_ptr<BucketedResponseAdapter> bucketedResponseAdapter,
        TWGeneralAnswerResponseSortingAdapterPtr responseSortingAdapter = nullptr,
        std::shared_ptr<TWGeneralAnswerVotesSortingAdapter> votesSortingAdapter = nullptr,
        std::shared_ptr<TWGeneralAnswerPercentSortingAdapter> percentSortingAdapter = nullptr)
        : m_bucketedResponseAdapter(std::move(bucketedResponseAdapter))
        , m_responseSortingAdapter(std::move(responseSortingAdapter))
        , m_votesSortingAdapter(std::move(votesSortingAdapter))
        , m_percentSortingAdapter(std::move(percentSortingAdapter))
    {
    }

    // Like the other getters, this returns a reference to the member: copy the pointer if it has
    // to outlive the container.
    const std::shared_ptr<BucketedResponseAdapter> &bucketedResponseAdapter() const
    {
        return m_bucketedResponseAdapter;
    }
    const TWGeneralAnswerResponseSortingAdapterPtr &responseSortingAdapter() const
    {
        return m_responseSortingAdapter;
    }
    const std::shared_ptr<TWGeneralAnswerVotesSortingAdapter> &votesSortingAdapter() const
    {
        return m_votesSortingAdapter;
    }
    const std::shared_ptr<TWGeneralAnswerPercentSortingAdapter> &percentSortingAdapter() const
    {
        return m_percentSortingAdapter;
    }

private:
    std::shared_ptr<BucketedResponseAdapter> m_bucketedResponseAdapter;
    TWGeneralAnswerResponseSortingAdapterPtr m_responseSortingAdapter;
    std::shared_ptr<TWGeneralAnswerVotesSortingAdapter> m_votesSortingAdapter;
    std::shared_ptr<TWGeneralAnswerPercentSortingAdapter> m_percentSortingAdapter;
};
using TWGeneralAnswerAdaptersContainerPtr = std::shared_ptr<TWGeneralAnswerAdaptersContainer>;
