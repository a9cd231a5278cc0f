// The polling session's entries in the screenshot gallery: attendee rows as the attendees table
// shows them, name cell and responded mark, before and after some students answered; the question Delete
// asks about a question.
#include "session/attendees/NameColumnTableCellView.h"
#include "session/attendees/RightColumnTableCellView.h"
#include "session/attendees/TWPollingSessionAttendeeAdapter.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "session/TWPollingSessionModel.h"

#include <QGridLayout>

namespace {

// Lays the table's own cell views out in a plain grid of fixed size. The flag marks Ana, Chloé and
// Dmitri as responded while Ben never is, so the answered picture shows a row without the mark
// among rows that have it.
std::unique_ptr<QWidget> attendeeRows(bool someResponded)
{
    // The names cover a family name in several words, an accented letter with a null last name,
    // and a pair long enough to crowd the name column.
    const TWPollingSessionAttendeeAdapter rows[] = {
        { QStringLiteral("a"), GalleryText::outside(QStringLiteral("Ana")),
            GalleryText::outside(QStringLiteral("de la Cruz")), someResponded },
        { QStringLiteral("b"), GalleryText::outside(QStringLiteral("Ben")),
            GalleryText::outside(QStringLiteral("Okafor")), false },
        { QStringLiteral("c"), GalleryText::outside(QStringLiteral("Chloé")), QString(), someResponded },
        { QStringLiteral("d"), GalleryText::outside(QStringLiteral("Dmitri Alexandrovich")),
            GalleryText::outside(QStringLiteral("Rostropovich-Vasilievsky")), someResponded },
    };
    auto table = std::make_unique<QWidget>();
    table->setAutoFillBackground(true);
    auto *grid = new QGridLayout(table.get());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The name column takes what the fixed mark column leaves: 360 - 70 = 290 pixels.
    grid->setColumnStretch(0, 1);
    int row = 0;
    for (const TWPollingSessionAttendeeAdapter &attendee : rows) {
        auto *name = new NameColumnTableCellView(table.get());
        name->nameLabel()->setText(attendee.name());
        auto *mark = new RightColumnTableCellView(table.get());
        mark->rightColumnLabel()->setText(attendee.respondedString());
        mark->setFixedWidth(70);
        grid->addWidget(name, row, 0);
        grid->addWidget(mark, row, 1);
        grid->setRowMinimumHeight(row, 22);
        ++row;
    }
    // After the loop row holds the number of rows, so four attendees give a height of 22 * 4 = 88.
    table->setFixedSize(360, 22 * row);
    return table;
}

// Constructed during static initialisation, before any QApplication exists, so the widgets may
// only be made inside the lambda.
const ScreenGallery::Registration rowsUnanswered(QStringLiteral("AttendeeRows"),
    QStringLiteral("polling-none-responded"), [] { return attendeeRows(false); });
const ScreenGallery::Registration rowsAnswered(QStringLiteral("AttendeeRows"),
    QStringLiteral("polling-some-responded"), [] { return attendeeRows(true); });

// Uses the alert that deleteQuestion itself runs, so the picture follows its texts and buttons.
const ScreenGallery::Registration deleteQuestion(QStringLiteral("TWPollingSession"),
    QStringLiteral("delete-question"),
    [] { return ScreenGallery::presentedAlert(TWPollingSessionModel::deleteQuestionAlert()); });

} // namespace
