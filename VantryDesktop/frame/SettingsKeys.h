#pragma once
// The application frame's user-defaults keys and the keys of the settings file that mirrors the
// software-update test switches.

// User defaults.
inline constexpr char kDoTestUpdate[] = "doTestUpdate";
inline constexpr char kTestUpdateIsRequired[] = "testUpdateIsRequired";
inline constexpr char kTestUpdateVersion[] = "testUpdateVersion";
inline constexpr char kSkipVersion[] = "skipVersion";
inline constexpr char kDateToRemindUserToUpdateSoftware[] = "dateToRemindUserToUpdateSoftware";
inline constexpr char kKeloAutoLogin[] = "keloAutoLogin";

// The settings file.
inline constexpr char PREFERENCES_PLIST_NAME[] = "KELO-Dedezeraz-settings.plist";
inline constexpr char kTWDoTestUpdate[] = "TWDoTestUpdate";
inline constexpr char kTWTestUpdateIsRequired[] = "TWTestUpdateIsRequired";
inline constexpr char kTWTestUpdateVersion[] = "TWTestUpdateVersion";
inline constexpr char kTWSkipVersion[] = "TWSkipVersion";
// The skipped version a first start writes.
inline constexpr char kFirstStartSkipVersion[] = "1.0.0";
// What a missing settings-file version reads as in the user defaults.
inline constexpr char kMissingVersionText[] = "(null)";
