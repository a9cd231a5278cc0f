// The bundle's information values, its folders and the localiser's identity fallback.

#include "bundle/BundleInfo.h"
#include "bundle/BundlePaths.h"
#include "bundle/Localizer.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Checks that a bundle value reads the same through its raw key and its own getter, that the
// folder paths end in the bundle identifier, and that localised texts come back unchanged. The
// BundleInfo tests share one dictionary that a test may replace, so reset() marks the points where
// the built-in values apply again.
TEST(BundleInfo, BuiltInValuesUnderTheirKeys)
{
    BundleInfo::reset();
    EXPECT_EQ(BundleInfo::objectForInfoDictionaryKey("CFBundleShortVersionString").toString(),
        BundleInfo::shortVersionString());
    EXPECT_FALSE(BundleInfo::shortVersionString().isEmpty());
    EXPECT_FALSE(BundleInfo::bundleVersion().isEmpty());
    EXPECT_EQ(BundleInfo::bundleIdentifier(), "com.talwerk.kelo");
    EXPECT_FALSE(BundleInfo::displayName().isEmpty());
    EXPECT_TRUE(BundleInfo::humanReadableCopyright().contains(QChar(0xA9)));
    EXPECT_FALSE(BundleInfo::objectForInfoDictionaryKey("NoSuchKey").isValid());
}

TEST(BundleInfo, TestValuesReplaceAndAbsentKeysStayAbsent)
{
    BundleInfo::setInfoDictionaryForTesting({ { "CFBundleShortVersionString", "2.1.0" } });
    EXPECT_EQ(BundleInfo::shortVersionString(), "2.1.0");
    // The given map replaces the whole dictionary and is not merged into it: CFBundleVersion was
    // left out, so its lookup is invalid instead of falling back to the built-in value.
    EXPECT_FALSE(BundleInfo::objectForInfoDictionaryKey("CFBundleVersion").isValid());
    BundleInfo::reset();
    EXPECT_NE(BundleInfo::shortVersionString(), "2.1.0");
}

TEST(BundlePaths, FoldersAreNamedAfterTheBundle)
{
    // Test mode points QStandardPaths at separate locations, away from the user's real folders. It
    // is a global switch, so it is turned off again at the end.
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_EQ(BundlePaths::applicationSupportFolder(),
        BundlePaths::userApplicationSupportDirectory() + "/com.talwerk.kelo");
    EXPECT_EQ(BundlePaths::cachesFolder(), BundlePaths::userCachesDirectory() + "/com.talwerk.kelo");
    EXPECT_NE(BundlePaths::applicationSupportFolder(), BundlePaths::cachesFolder());
    QStandardPaths::setTestModeEnabled(false);
}

TEST(Localizer, TextIsItsOwnKey)
{
    EXPECT_EQ(Localizer::localizedString("Are you sure you want to delete this question?"),
        "Are you sure you want to delete this question?");
    EXPECT_EQ(Localizer::localizedString("Ünïcode … text"), "Ünïcode … text");
    EXPECT_TRUE(Localizer::localizedString(QString()).isEmpty());
}

} // namespace
