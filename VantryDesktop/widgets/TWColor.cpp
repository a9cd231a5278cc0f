/*
 * Turns fixed numbers and hexadecimal text into QColor values. The named colours are mostly built
 * by rgb() or grey() from shares between 0 and 1, while three banner and link colours are parsed
 * by colorwithHexString() at their first use. All of them are returned by value, so a caller can
 * change its copy without touching the shared statics. setTextColor() is the one function here
 * that alters a widget.
 */
#include "widgets/TWColor.h"

#include "widgets/TWHexScanner.h"

#include <QWidget>

namespace {

QColor rgb(qreal red, qreal green, qreal blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}
QColor grey(qreal value)
{
    return rgb(value, value, value);
}

} // namespace

QColor TWColor::colorwithHexString(const QString &text, qreal alpha)
{
    // For "#008fcf" the number is 0x008fcf, which gives red 0, green 143 and blue 207, each
    // divided by 255. Short forms are not expanded: "fff" is 0x000fff, so red 0, green 15, blue
    // 255. The opacity comes from alpha alone.
    const quint32 value = TWHexScanner::scanHexInt(text, [](QChar c) { return c == u'#'; });
    const auto byte = [value](int shift) { return float((value >> shift) & 0xFF) / 255.0f; };
    return QColor::fromRgbF(byte(16), byte(8), byte(0), float(alpha));
}

// TWCustomTableHeaderCell fills its sections with this colour, under white titles.
QColor TWColor::courseListColor()
{
    return rgb(0.21, 0.26, 0.29);
}
QColor TWColor::separatorBarColor()
{
    return rgb(0.21, 0.21, 0.24);
}
// The same shade as masterToolbarBackground() and createCourseWindowBackgroundColor(), but each
// holds its own number, so changing one leaves the others as they are.
QColor TWColor::topToolbarColor()
{
    return grey(0.93);
}
QColor TWColor::floatingWindowTitleBarColor()
{
    // The float divisor matters: 54 / 255 in integers would be 0.
    return QColor::fromRgbF(54 / 255.0f, 73 / 255.0f, 83 / 255.0f);
}
QColor TWColor::topSeparatorBarColor()
{
    return grey(0.85);
}
QColor TWColor::masterToolbarBackground()
{
    return grey(0.93);
}
QColor TWColor::masterToolbarHeaderViewCollapsedColor()
{
    return rgb(0.21, 0.28, 0.32);
}
QColor TWColor::courseSessionHistorySessionNameColor()
{
    return rgb(0.27, 0.63, 0.84);
}
QColor TWColor::addCourseViewCourseDescriptionColor()
{
    return grey(0.41);
}
QColor TWColor::instructorProfileInstructorNameColor()
{
    return rgb(0.31, 0.38, 0.42);
}
QColor TWColor::courseToolbarBackgroundColor()
{
    return grey(0.86);
}
QColor TWColor::courseToolbarBottomBorderColor()
{
    return grey(0.85);
}
QColor TWColor::createCourseWindowRequiredLabelColor()
{
    return grey(0.61);
}
QColor TWColor::createCourseLineColor()
{
    return grey(0.75);
}
QColor TWColor::createCourseOptionalLabelColor()
{
    return grey(0.5);
}
QColor TWColor::createCourseWindowBackgroundColor()
{
    return grey(0.93);
}
QColor TWColor::keloPollingCourseOptionsBackground()
{
    return grey(0.91);
}
QColor TWColor::keloPollingCourseOptionsBorderColor()
{
    return grey(0.73);
}
QColor TWColor::accountDashboardTabViewTitleColor()
{
    return rgb(0.21, 0.29, 0.33);
}
QColor TWColor::courseRosterBlockExplanationTextColor()
{
    return grey(0.15);
}
QColor TWColor::syncingScoresTextColor()
{
    return grey(0.48);
}
QColor TWColor::toolbarHorizontalLineColor()
{
    return grey(0.54);
}
QColor TWColor::quizzingParticipantsProgressBarBackgroundColor()
{
    return grey(0.78);
}
QColor TWColor::quizzingParticipantsProgressBarIncompleteBarColor()
{
    return rgb(0.18, 0.55, 0.79);
}
QColor TWColor::quizzingParticipantsProgressBarCompleteBarColor()
{
    return rgb(0.41, 0.66, 0.07);
}
QColor TWColor::quizzingParticipantsQuizCompleteTableRowTextColor()
{
    return grey(0.43);
}
QColor TWColor::quizzingAnswerResultsBottomToolbarBackgroundColor()
{
    return grey(0.90);
}
QColor TWColor::quizzingAnswerResultsQuestionToolbarBottomBorderColor()
{
    return grey(0.83);
}
QColor TWColor::quizzingAnswerResultsQuestionToolbarButtonBackgroundColor()
{
    return grey(0.96);
}

// Made once (function statics initialise thread-safely) and shared.
QColor TWColor::hyperlinkTextColor()
{
    static const QColor color = colorwithHexString(QStringLiteral("008fcf"), 1.0);
    return color;
}

QColor TWColor::attendanceBannerBackgroundColor()
{
    static const QColor color = colorwithHexString(QStringLiteral("e0f1fa"), 1.0);
    return color;
}

QColor TWColor::archivedCourseBannerBackgroundColor()
{
    static const QColor color = colorwithHexString(QStringLiteral("fffad1"), 1.0);
    return color;
}

QColor TWColor::platformBlueColor()
{
    return rgb(0.0, 0.0, 1.0);
}

void TWColor::setTextColor(QWidget *widget, const QColor &color)
{
    // Starting from the widget's own palette keeps its other colours. Labels draw with WindowText,
    // buttons with ButtonText and fields with Text, so setting all three serves any of them.
    // Without a colour group, setColor() covers the active, inactive and disabled states, so a
    // disabled widget shows this colour too.
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::ButtonText, color);
    colors.setColor(QPalette::Text, color);
    widget->setPalette(colors);
}
