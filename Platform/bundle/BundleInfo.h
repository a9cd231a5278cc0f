#pragma once
// The application bundle's information values (versions, identifier, names, copyright), fixed when the
// program is built.

#include <QString>
#include <QVariant>
#include <QVariantMap>

inline constexpr char kCFBundleShortVersionString[] = "CFBundleShortVersionString";
inline constexpr char kCFBundleVersion[] = "CFBundleVersion";
inline constexpr char kCFBundleIdentifier[] = "CFBundleIdentifier";
inline constexpr char kCFBundleName[] = "CFBundleName";
inline constexpr char kCFBundleDisplayName[] = "CFBundleDisplayName";
inline constexpr char kNSHumanReadableCopyright[] = "NSHumanReadableCopyright";

class BundleInfo {
public:
    // Every value under its information-dictionary key.
    static QVariantMap infoDictionary();
    // The value of key; an invalid QVariant for a key the bundle does not have.
    static QVariant objectForInfoDictionaryKey(const QString &key);

    static QString shortVersionString();
    static QString bundleVersion();
    static QString bundleIdentifier();
    static QString bundleName();
    static QString displayName();
    static QString humanReadableCopyright();

    // Replaces the values for a test (an absent key then reads as absent); reset() brings
    // back the built-in ones.
    static void setInfoDictionaryForTesting(const QVariantMap &values);
    static void reset();
};
