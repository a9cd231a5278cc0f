#pragma once
// The application's named colours and colours read from hexadecimal text: together they are the program's
// look.

#include <QColor>
#include <QString>

class QWidget;

class TWColor {
public:
    // The colour of bits 16-23, 8-15 and 0-7 of the hexadecimal number in text. Leading "#" characters are
    // skipped; reading stops at the first character that is not a hexadecimal digit, so a text without
    // digits is black; only the lowest 24 bits count, and a number too large for 32 bits reads as all ones.
    static QColor colorwithHexString(const QString &text, qreal alpha);

    static QColor courseListColor();
    static QColor separatorBarColor();
    static QColor topToolbarColor();
    static QColor topSeparatorBarColor();
    static QColor masterToolbarBackground();
    // The dark title band of the session's floating windows (the poll view's, the title bar's).
    static QColor floatingWindowTitleBarColor();
    static QColor masterToolbarHeaderViewCollapsedColor();
    static QColor courseSessionHistorySessionNameColor();
    static QColor addCourseViewCourseDescriptionColor();
    static QColor instructorProfileInstructorNameColor();
    static QColor courseToolbarBackgroundColor();
    static QColor courseToolbarBottomBorderColor();
    static QColor createCourseWindowRequiredLabelColor();
    static QColor createCourseLineColor();
    static QColor createCourseOptionalLabelColor();
    static QColor createCourseWindowBackgroundColor();
    static QColor keloPollingCourseOptionsBackground();
    static QColor keloPollingCourseOptionsBorderColor();
    static QColor accountDashboardTabViewTitleColor();
    static QColor courseRosterBlockExplanationTextColor();
    static QColor syncingScoresTextColor();
    static QColor toolbarHorizontalLineColor();
    static QColor quizzingParticipantsProgressBarBackgroundColor();
    static QColor quizzingParticipantsProgressBarIncompleteBarColor();
    static QColor quizzingParticipantsProgressBarCompleteBarColor();
    static QColor quizzingParticipantsQuizCompleteTableRowTextColor();
    static QColor quizzingAnswerResultsBottomToolbarBackgroundColor();
    static QColor quizzingAnswerResultsQuestionToolbarBottomBorderColor();
    static QColor quizzingAnswerResultsQuestionToolbarButtonBackgroundColor();
    // Link texts of clickable labels.
    static QColor hyperlinkTextColor();
    static QColor attendanceBannerBackgroundColor();
    static QColor archivedCourseBannerBackgroundColor();
    // The platform's blue, the default colour of link texts.
    static QColor platformBlueColor();

    // Draws a label's, a button's or a field's text in color.
    static void setTextColor(QWidget *widget, const QColor &color);
};
