#pragma once
// Occurrence counts in texts, and the texts the windows share.

#include <QChar>
#include <QString>

// What a failed request shows in place of its own message when the service cannot be reached.
inline constexpr char kInternetOfflineMessage[] = "The internet connection appears to be offline.";

class TWStrings {
public:
    // How many UTF-16 units of text equal unit.
    static qsizetype countOfCharacter(const QString &text, QChar unit);
    // Non-overlapping occurrences, searched from the start; an empty substring occurs 0 times.
    static qsizetype countOfSubstring(const QString &text, const QString &substring);

    static QString privacyPolicyLabel();
    static QString termsOfServiceLabel();
    static QString supportLabel();
    static QString attendanceBannerLabel();
    static QString attendanceBannerButtonText();
    static QString archivedCourseBannerLabel();
    static QString archivedCourseBannerButtonText();
};
