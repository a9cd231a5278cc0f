/*
 * Builds a rating feedback record from the caller's feedback text, contact choice and client
 * version, filling in the platform from a constant.
 */
#include "records/RatingFeedbackRequestDataV1.h"

RatingFeedbackRequestDataV1::RatingFeedbackRequestDataV1(
    const QString &feedback, bool canContact, const QString &clientVersion)
    : m_feedback(feedback)
    , m_canContact(canContact)
    , m_clientPlatform(QString::fromLatin1(kRatingFeedbackClientPlatform))
    , m_clientVersion(clientVersion)
{
}

RatingFeedbackRequestDataV1Ptr RatingFeedbackRequestDataV1::ratingFeedbackRequest(
    const QString &feedback, bool canContact, const QString &clientVersion)
{
    // Goes through the constructor, so records made here get the same fixed platform.
    return std::make_shared<RatingFeedbackRequestDataV1>(feedback, canContact, clientVersion);
}
