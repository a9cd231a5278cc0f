/*
 * Serves the bundle's values from a map built out of compile-time macros, or from a test's map
 * while one is set. The named getters go through text() and objectForInfoDictionaryKey() to
 * infoDictionary(), so a replacement reaches them all at once.
 */
#include "BundleInfo.h"

#include "BundleInfoValues.h"

#include <optional>

namespace {

// The optional tells "no replacement" from an empty map, which is a valid replacement in which
// each key is absent.
std::optional<QVariantMap> &replacement()
{
    static std::optional<QVariantMap> values;
    return values;
}

QVariantMap builtIn()
{
    return {
        { QString::fromLatin1(kCFBundleShortVersionString), QStringLiteral(KELO_BUNDLE_SHORT_VERSION) },
        { QString::fromLatin1(kCFBundleVersion), QStringLiteral(KELO_BUNDLE_VERSION) },
        { QString::fromLatin1(kCFBundleIdentifier), QStringLiteral(KELO_BUNDLE_IDENTIFIER) },
        { QString::fromLatin1(kCFBundleName), QStringLiteral(KELO_BUNDLE_NAME) },
        { QString::fromLatin1(kCFBundleDisplayName), QStringLiteral(KELO_BUNDLE_DISPLAY_NAME) },
        { QString::fromLatin1(kNSHumanReadableCopyright), QString::fromUtf8(KELO_BUNDLE_COPYRIGHT) },
    };
}

// An absent key gives an invalid QVariant, whose toString() is an empty string.
QString text(const char *key)
{
    return BundleInfo::objectForInfoDictionaryKey(QString::fromLatin1(key)).toString();
}

} // namespace

QVariantMap BundleInfo::infoDictionary()
{
    // A replacement stands in for the whole built-in map and is not merged with it: keys it leaves
    // out do not fall back.
    return replacement() ? *replacement() : builtIn();
}

QVariant BundleInfo::objectForInfoDictionaryKey(const QString &key)
{
    return infoDictionary().value(key);
}

QString BundleInfo::shortVersionString()
{
    return text(kCFBundleShortVersionString);
}
QString BundleInfo::bundleVersion()
{
    return text(kCFBundleVersion);
}
QString BundleInfo::bundleIdentifier()
{
    return text(kCFBundleIdentifier);
}
QString BundleInfo::bundleName()
{
    return text(kCFBundleName);
}
QString BundleInfo::displayName()
{
    return text(kCFBundleDisplayName);
}
QString BundleInfo::humanReadableCopyright()
{
    return text(kNSHumanReadableCopyright);
}

void BundleInfo::setInfoDictionaryForTesting(const QVariantMap &values)
{
    replacement() = values;
}

void BundleInfo::reset()
{
    replacement().reset();
}
