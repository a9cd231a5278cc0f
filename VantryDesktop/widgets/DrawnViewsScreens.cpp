// The drawn views' entries in the screenshot gallery: the badges, the progress bar empty, half-way and
// full, the busy overlay over a form, and the placeholder text view.
#include "widgets/TWColor.h"
#include "widgets/TWColoredProgressIndicatorBar.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWLabel.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWTextViewWithPlaceholder.h"

#include "gallery/ScreenGallery.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// In 8-bit terms this is about red 105, green 170 and blue 18 (0.412 × 255 is 105.06).
const QColor kGradedGreen = QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1.0f);

// A white pane of size to put a view on.
std::unique_ptr<TWColoredView> pane(int width, int height)
{
    auto view = std::make_unique<TWColoredView>();
    view->updateBackgroundColor(Qt::white);
    view->setFixedSize(width, height);
    return view;
}

// A default-constructed QFont takes the application's font, so only the size is chosen here. The
// size must be above zero, as setPointSizeF requires.
QFont systemFont(qreal points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

std::unique_ptr<QWidget> badges()
{
    auto view = pane(200, 70);
    new TWRoundedCustomTextView(QRect(20, 23, 76, 22), QStringLiteral("GRADED"), kGradedGreen, Qt::white,
        systemFont(11), 4, 4, view.get());
    // U+2713 is the check mark. Its rectangle is a 40 by 40 square, unlike the wide one of the
    // text badge.
    new TWRoundedCustomTextView(QRect(120, 14, 40, 40), QString(QChar(0x2713)), kGradedGreen, Qt::white,
        systemFont(23), 100, 100, view.get());
    return view;
}

// The same value goes into the label and the bar, so the two agree. The number is written in its
// shortest form: 12 gives "12 of 24 participants done", without decimals.
std::unique_ptr<QWidget> progressBar(double value)
{
    auto view = pane(320, 60);
    auto *label = new TWLabel(QStringLiteral("%1 of 24 participants done").arg(value), view.get());
    label->setGeometry(20, 8, 280, 20);
    auto *bar = new TWColoredProgressIndicatorBar(view.get());
    bar->setGeometry(20, 34, 280, 12);
    bar->setBackgroundColor(TWColor::quizzingParticipantsProgressBarBackgroundColor());
    bar->setBarColor(TWColor::quizzingParticipantsProgressBarCompleteBarColor());
    // The range is in place before the value is set, so the value is given against the final
    // limits: 12 in 0 to 24 is half. The 24 is also written out in the label's text and must be
    // changed there too.
    bar->updateMinValue(0);
    bar->updateMaxValue(24);
    bar->updateValue(value);
    return view;
}

// A sample form window, busy: the overlay lies over everything.
std::unique_ptr<QWidget> busyForm()
{
    auto view = pane(380, 220);
    // Replaces the white that pane has just set.
    view->updateBackgroundColor(TWColor::createCourseWindowBackgroundColor());
    view->setWindowTitle(QStringLiteral("Session Settings"));
    auto *pointsLabel = new TWLabel(QStringLiteral("Points for a correct response"), view.get());
    pointsLabel->setGeometry(20, 20, 220, 22);
    auto *points = new QLineEdit(QStringLiteral("1.0"), view.get());
    points->setGeometry(260, 20, 100, 24);
    auto *respondingLabel = new TWLabel(QStringLiteral("Points for responding"), view.get());
    respondingLabel->setGeometry(20, 60, 220, 22);
    auto *responding = new QLineEdit(QStringLiteral("0.5"), view.get());
    responding->setGeometry(260, 60, 100, 24);
    // Fixed text, not a calculation: 1.5 is the sum of the 1.0 and 0.5 in the fields above, so it
    // has to be changed along with them.
    auto *total = new TWLabel(QStringLiteral("Total possible points: 1.5"), view.get());
    total->setGeometry(20, 110, 340, 22);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), view.get());
    // The buttons are placed from the right edge: Save ends at 275 + 85 = 360, which leaves a
    // margin of 20 in the 380 wide pane, and Cancel ends at 265, 10 before Save.
    cancel->setGeometry(180, 170, 85, 30);
    auto *save = new QPushButton(QStringLiteral("Save"), view.get());
    save->setGeometry(275, 170, 85, 30);
    save->setDefault(true);
    // Created last because a later child widget is stacked above its earlier siblings; made
    // sooner, it would lie beneath the fields and buttons.
    new TWProgressIndicatorView(view.get());
    return view;
}

// Both entries share this builder and set the same placeholder, so the pictures differ by the text
// alone.
std::unique_ptr<QWidget> placeholderTextView(const QString &text)
{
    auto view = pane(320, 140);
    auto *textView = new TWTextViewWithPlaceholder(view.get());
    textView->setGeometry(10, 10, 300, 120);
    // Not given the focus as the window shows, so the blank view keeps its placeholder.
    textView->setFocusPolicy(Qt::ClickFocus);
    textView->setPlaceHolderString(QStringLiteral("Type feedback for this question"));
    textView->setPlainText(text);
    return view;
}

const ScreenGallery::Registration badgeEntry(
    QStringLiteral("TWRoundedCustomTextView"), QStringLiteral("graded-badges"), badges);
// The three bar entries share one name and differ in their second string, which tells the states
// apart. A new state needs a string of its own.
const ScreenGallery::Registration barEmpty(
    QStringLiteral("TWColoredProgressIndicatorBar"), QStringLiteral("empty"), [] { return progressBar(0); });
const ScreenGallery::Registration barHalf(
    QStringLiteral("TWColoredProgressIndicatorBar"), QStringLiteral("half"), [] { return progressBar(12); });
const ScreenGallery::Registration barFull(
    QStringLiteral("TWColoredProgressIndicatorBar"), QStringLiteral("full"), [] { return progressBar(24); });
const ScreenGallery::Registration overlayEntry(
    QStringLiteral("TWProgressIndicatorView"), QStringLiteral("over-form"), busyForm);
// Blank means white space here, not an empty string: two spaces, a line break and one more space.
// The entry thus shows how the view treats text with nothing visible in it.
const ScreenGallery::Registration placeholderBlank(QStringLiteral("TWTextViewWithPlaceholder"),
    QStringLiteral("blank"), [] { return placeholderTextView(QStringLiteral("  \n ")); });
const ScreenGallery::Registration placeholderTyped(QStringLiteral("TWTextViewWithPlaceholder"),
    QStringLiteral("typed"),
    [] { return placeholderTextView(QStringLiteral("Good start; show your working.")); });

} // namespace
