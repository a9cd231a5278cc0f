/*
 * Reads three entries of the bundle's information once, in the constructor's initialisers, and
 * keeps them as finished texts for the getters to hand out.
 */
#include "startup/TWSplashScreenModel.h"

#include "frame/FrameLog.h"

#include "bundle/BundleInfo.h"

namespace {

// How a missing value reads when filled into a text.
QString orNull(const QVariant &value)
{
    // No such key and a null value both read "(null)"; an entry that is present but empty stays
    // empty.
    return value.isValid() && !value.isNull() ? value.toString() : QStringLiteral("(null)");
}

} // namespace

// The prefix goes on after the fallback, so a missing short version reads "Version (null)".
TWSplashScreenModel::TWSplashScreenModel()
    : m_bundleVersion(orNull(BundleInfo::objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"))))
    , m_bundleShortVersion(QStringLiteral("Version %1")
                               .arg(orNull(BundleInfo::objectForInfoDictionaryKey(
                                   QStringLiteral("CFBundleShortVersionString")))))
    , m_humanReadableCopyright(
          orNull(BundleInfo::objectForInfoDictionaryKey(QStringLiteral("NSHumanReadableCopyright"))))
{
    qCDebug(lcKeloFrame, "%d %s %s", __LINE__, __FILE__, "TWSplashScreenModel");
}

TWSplashScreenModel::~TWSplashScreenModel()
{
    qCDebug(lcKeloFrame, "%d %s %s", __LINE__, __FILE__, "~TWSplashScreenModel");
}
