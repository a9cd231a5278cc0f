#pragma once
// The settings file: an XML property list in the application-support folder that mirrors the
// software-update test switches, read into the user defaults at launch and written back from them.

#include <QString>

class UserDefaults;

class PreferencesPlist {
public:
    // The user's application-support folder with the bundle identifier as one more component.
    static QString getPlistDirectory();
    // getPlistDirectory() with PREFERENCES_PLIST_NAME.
    static QString getPlistFilePath();

    // At launch: writes the first-start file when there is none, then copies the file's switches
    // into defaults. A file that is not a property-list dictionary gives no values: both switches
    // false and the test version "(null)". "skipVersion" is copied only while "TWDoTestUpdate" is
    // true.
    static void registerDefaultSettingsFromFile(UserDefaults &defaults);
    static void registerDefaultSettingsFromFile();

    // Writes the four switches from defaults to the file, atomically; a version absent from the
    // defaults is left out. False, and the file untouched, when the folder cannot be made or the
    // file cannot be written.
    static bool writePreferencesToPlist(UserDefaults &defaults);
    static bool writePreferencesToPlist();
};
