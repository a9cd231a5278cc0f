/*
 * Collects the about window's texts in the constructor and keeps them unchanged for the model's
 * life, so new values need a new model. The notification names are asked of the model both by the
 * view that posts and by the controller that observes, which keeps the two sides on the same
 * string.
 */
#include "about/TWAboutMenuViewModel.h"

#include "about/AboutLog.h"
#include "frame/ServerEnvironments.h"
#include "widgets/TWStrings.h"

#include "bundle/BundleInfo.h"

// The initialisers stand in the order in which the members are declared, which is the order they
// run in.
TWAboutMenuViewModel::TWAboutMenuViewModel()
    : m_supportURL(ServerEnvironments::supportSiteUrl())
    , m_appName(BundleInfo::bundleName())
    , m_appVersionNumberFull(BundleInfo::bundleVersion())
    , m_appVersionShort(QStringLiteral("Version %1").arg(BundleInfo::shortVersionString()))
    , m_appCopyRight(BundleInfo::humanReadableCopyright())
    , m_privacyPolicyLinkTitle(TWStrings::privacyPolicyLabel())
    , m_termsOfServiceLinkTitle(TWStrings::termsOfServiceLabel())
    , m_supportLinkTitle(TWStrings::supportLabel())
{
    qCDebug(lcKeloAbout, "About model made");
}

TWAboutMenuViewModel::~TWAboutMenuViewModel()
{
    // Pairs with the constructor's line, so debug output shows whether a closed window let its
    // model go.
    qCDebug(lcKeloAbout, "About model released");
}

QString TWAboutMenuViewModel::privacyPolicyLinkNotificationName() const
{
    return QString::fromLatin1(kPrivacyPolicyLinkWasPressedNotification);
}

QString TWAboutMenuViewModel::termsOfServiceLinkNotificationName() const
{
    return QString::fromLatin1(kTermsOfServiceLinkWasPressedNotification);
}

QString TWAboutMenuViewModel::supportLinkNotificationName() const
{
    return QString::fromLatin1(kSupportLinkWasPressedNotification);
}
