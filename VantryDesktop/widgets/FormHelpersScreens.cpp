// The text field with error in the gallery: a points form with one field in error and one without.
#include "widgets/TWColor.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWWindowControllerBase.h"

#include "gallery/ScreenGallery.h"

#include "notifications/NotificationCenter.h"

#include <QLabel>

namespace {

// The scoring part of a course form; pointsResponding is in error when inError is set.
std::unique_ptr<QWidget> scoringForm(bool inError)
{
    auto view = std::make_unique<QWidget>();
    view->setFixedSize(320, 130);
    QPalette colors = view->palette();
    colors.setColor(QPalette::Window, TWColor::createCourseWindowBackgroundColor());
    view->setPalette(colors);
    // Makes the form paint the palette's Window colour itself, also when it is placed inside
    // another widget; a child widget otherwise leaves its background to its parent.
    view->setAutoFillBackground(true);

    const struct {
        const char *label;
        const char *keyPath;
        const char *value;
        int y;
    } rows[] = {
        { "Points for responding", "self.model.scoringSettings.pointsResponding", inError ? "1000" : "100",
            24 },
        { "Points for correct answers", "self.model.scoringSettings.pointsCorrect", "2.5", 74 },
    };
    for (const auto &row : rows) {
        // The 4 centres a label 20 high on a field 28 high: in the row at 24 the label spans 28 to
        // 48 and the field 24 to 52.
        QLabel *label
            = TWWindowControllerBase::label(QString::fromUtf8(row.label), QRect(20, row.y + 4, 170, 20));
        // Gives the label to the form, which then deletes it along with the fields.
        label->setParent(view.get());
        auto *field = new TWTextFieldWithError(view.get());
        field->setGeometry(200, row.y, 100, 28);
        TWNumericFieldCheck::attach(field, TWNumericInputFormatter::questionPointsControlFormatter(field));
        field->bind(QString::fromUtf8(kValueBinding), nullptr, QString::fromUtf8(row.keyPath));
        field->setText(QString::fromUtf8(row.value));
        field->setup();
    }
    if (inError) {
        // Posted after the loop, once both fields have been bound and set up. The property name
        // must stay the same string as the first row's key path, since it is what tells the two
        // fields apart.
        NotificationCenter::defaultCenter().post(QString::fromUtf8(kSetErrorForTextFieldNotification),
            nullptr,
            { { QString::fromUtf8(kSetErrorPropertyNameKey),
                  QStringLiteral("self.model.scoringSettings.pointsResponding") },
                { QString::fromUtf8(kSetErrorHasErrorKey), true } });
    }
    return view;
}

// Both entries run the same builder; the flag changes the first row's value and decides whether
// the error is posted.
const ScreenGallery::Registration valid(
    QStringLiteral("TWTextFieldWithError"), QStringLiteral("valid"), [] { return scoringForm(false); });
const ScreenGallery::Registration inError(
    QStringLiteral("TWTextFieldWithError"), QStringLiteral("error"), [] { return scoringForm(true); });

} // namespace
