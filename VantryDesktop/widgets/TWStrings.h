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
    // The longest start of text of at most limit UTF-16 units that ends between two characters as the
    // reader sees them (a grapheme boundary: an emoji, its modifiers or a letter with its accent stay whole
    // or go whole), never inside a surrogate pair; what a field's limit cuts a paste to.
    static QString cutAtCharacterBoundary(const QString &text, qsizetype limit);

    static QString privacyPolicyLabel();
    static QString termsOfServiceLabel();
    static QString supportLabel();
    static QString attendanceBannerLabel();
    static QString attendanceBannerButtonText();
    static QString archivedCourseBannerLabel();
    static QString archivedCourseBannerButtonText();
};
