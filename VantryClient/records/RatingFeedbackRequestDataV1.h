/*
 * Holds the user's feedback, whether they may be contacted, and the platform and version of the
 * client. The platform is set at construction, but like the other fields it can be replaced later
 * through its setter.
 */
#pragma once
// A rating with feedback, built from its arguments.

#include <QString>

#include <memory>

// Plain Latin-1 text that the constructor converts to a QString; changing it changes the platform
// of every newly built record.
inline constexpr char kRatingFeedbackClientPlatform[] = "iOS";

class RatingFeedbackRequestDataV1;
using RatingFeedbackRequestDataV1Ptr = std::shared_ptr<RatingFeedbackRequestDataV1>;

class RatingFeedbackRequestDataV1 {
public:
    // The platform is always "iOS", whatever the arguments.
    RatingFeedbackRequestDataV1(const QString &feedback, bool canContact, const QString &clientVersion);
    static RatingFeedbackRequestDataV1Ptr ratingFeedbackRequest(
        const QString &feedback, bool canContact, const QString &clientVersion);

    QString feedback() const { return m_feedback; }
    void setFeedback(const QString &feedback) { m_feedback = feedback; }
    bool canContact() const { return m_canContact; }
    void setCanContact(bool canContact) { m_canContact = canContact; }
    QString clientPlatform() const { return m_clientPlatform; }
    void setClientPlatform(const QString &clientPlatform) { m_clientPlatform = clientPlatform; }
    QString clientVersion() const { return m_clientVersion; }
    void setClientVersion(const QString &clientVersion) { m_clientVersion = clientVersion; }

private:
    QString m_feedback;
    bool m_canContact = false;
    QString m_clientPlatform;
    QString m_clientVersion;
};
