/*
 * Counts occurrences in texts, cuts a text to a length without splitting a character, and supplies
 * shared labels. Each label is an English constant that goes through the Localizer on every call,
 * so nothing is cached here.
 */
#include "widgets/TWStrings.h"

#include "bundle/Localizer.h"

#include <QTextBoundaryFinder>

namespace {

inline constexpr char kPrivacyPolicy[] = "Privacy Policy";
inline constexpr char kTermsOfUse[] = "Terms of Use";
inline constexpr char kSupport[] = "Support";
inline constexpr char kAttendanceBanner[] = "Course attendance is running.";
inline constexpr char kViewAttendees[] = "View Attendees";
inline constexpr char kArchivedCourseBanner[] = "This course has been archived.";
inline constexpr char kUnarchive[] = "Unarchive";

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

} // namespace

qsizetype TWStrings::countOfCharacter(const QString &text, QChar unit)
{
    return text.count(unit);
}

qsizetype TWStrings::countOfSubstring(const QString &text, const QString &substring)
{
    // An empty substring is found everywhere and would advance the search by 0, so the loop below
    // would never end.
    if (substring.isEmpty())
        return 0;
    qsizetype count = 0;
    // Resuming after the whole match keeps matches from overlapping: "aa" in "aaaa" counts 2, not
    // 3.
    for (qsizetype at = text.indexOf(substring); at >= 0; at = text.indexOf(substring, at + substring.size()))
        ++count;
    return count;
}

QString TWStrings::privacyPolicyLabel()
{
    return localized(kPrivacyPolicy);
}
QString TWStrings::termsOfServiceLabel()
{
    return localized(kTermsOfUse);
}
QString TWStrings::supportLabel()
{
    return localized(kSupport);
}
QString TWStrings::attendanceBannerLabel()
{
    return localized(kAttendanceBanner);
}
QString TWStrings::attendanceBannerButtonText()
{
    return localized(kViewAttendees);
}
QString TWStrings::archivedCourseBannerLabel()
{
    return localized(kArchivedCourseBanner);
}
QString TWStrings::archivedCourseBannerButtonText()
{
    return localized(kUnarchive);
}

QString TWStrings::cutAtCharacterBoundary(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    if (graphemes.isValid()) {
        graphemes.setPosition(limit);
        if (graphemes.isAtBoundary())
            return text.left(limit);
        // Reached when limit falls inside a character. For "e" plus a combining accent and limit
        // 1, the previous boundary is 0, so the result is empty.
        const qsizetype boundary = graphemes.toPreviousBoundary();
        if (boundary >= 0)
            return text.left(boundary);
    }
    // Without the boundary finder: at least never half of a pair.
    qsizetype end = limit;
    // Reading at end is in range because texts no longer than limit have already returned.
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}
