/*
 * Lays the conflict window out at fixed coordinates and then fits it to its sentence. The
 * constructor places sentence, table and OK button; setup fills them from the view model and
 * shifts what lies below the sentence. The rows live in the view model: sortByName reorders them
 * there and has reloadTable write the table again. They therefore have to be stored before setup,
 * which runModal calls by itself. However the window is closed, closeEvent ends a modal run that
 * belongs to it.
 */
#include "courses/roster/TWClickerConflictWindowController.h"

#include "courses/CourseImages.h"
#include "courses/CoursesLog.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include "modal/ModalSession.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtMath>

#include <algorithm>

namespace {

constexpr int kWidth = 420;
constexpr int kMargin = 20;
constexpr int kTableHeight = 180;
constexpr int kConflictColumnWidth = 34;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;
constexpr int kIconSide = 16;

QString localized(const char *text)
{
    return QCoreApplication::translate("TWClickerConflictWindowController", text);
}

} // namespace

// A null view model is replaced by an empty one, so the other methods use m_viewModel without a
// check.
TWClickerConflictWindowController::TWClickerConflictWindowController(
    std::unique_ptr<TWClickerConflictViewModel> viewModel, QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , m_viewModel(
          viewModel != nullptr ? std::move(viewModel) : std::make_unique<TWClickerConflictViewModel>())
{
    setObjectName(QStringLiteral("TWClickerConflictWindow"));
    setWindowTitle(localized("Clicker ID Conflict"));
    // Since runModal returns at once, the window deletes itself when closed. Whoever owns it by a
    // smart pointer has to turn this off.
    setAttribute(Qt::WA_DeleteOnClose);

    // Laid out for a sentence of the full height; setup moves what is below it to fit.
    int y = kMargin;
    m_conflictDescription = new TWLabel(this);
    m_conflictDescription->setObjectName(QStringLiteral("conflictDescription"));
    m_conflictDescription->setWordWrap(true);
    m_conflictDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_conflictDescription->setGeometry(kMargin, y, kWidth - 2 * kMargin, kDescriptionHeight);
    y += kDescriptionHeight + 10;

    m_tableView = new QTableWidget(0, 2, this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setGeometry(kMargin, y, kWidth - 2 * kMargin, kTableHeight);
    m_tableView->setHorizontalHeaderLabels({ localized("Name"), QString() });
    // The column ids are kept as data because the header texts cannot identify the columns: one is
    // translated, the other empty.
    m_tableView->horizontalHeaderItem(NameColumn)
        ->setData(Qt::UserRole, QString::fromLatin1(kCourseRosterNameColumnID));
    m_tableView->horizontalHeaderItem(ConflictColumn)
        ->setData(Qt::UserRole, QString::fromLatin1(kCourseRosterConflictColumnID));
    m_tableView->verticalHeader()->hide();
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setShowGrid(false);
    m_tableView->setWordWrap(true);
    m_tableView->setIconSize(QSize(kIconSide, kIconSide));
    QHeaderView *columns = m_tableView->horizontalHeader();
    // The name column takes the width that the fixed conflict column leaves.
    columns->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(ConflictColumn, QHeaderView::Fixed);
    m_tableView->setColumnWidth(ConflictColumn, kConflictColumnWidth);
    // No arrow until sortByName shows one; at first the rows stand in the order the view model
    // returned them.
    columns->setSortIndicatorShown(false);
    columns->setSectionsClickable(true);
    connect(columns, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != NameColumn)
            return;
        QHeaderView *header = m_tableView->horizontalHeader();
        const Qt::SortOrder order
            = header->isSortIndicatorShown() && header->sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        sortByName(order);
    });
    y += kTableHeight + 12;

    m_okButton = new QPushButton(localized("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_okButton->setGeometry(kWidth - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight);
    connect(m_okButton, &QPushButton::clicked, this, [this] { okPressed(); });
    y += kButtonHeight + 16;

    // y has come to 20 + 101 + 10 + 180 + 12 + 28 + 16 = 367, the height for a sentence that takes
    // its full 101.
    setFixedSize(kWidth, y);
    qCDebug(lcKeloCourses) << "clicker conflict window made";
}

TWClickerConflictWindowController::~TWClickerConflictWindowController()
{
    qCDebug(lcKeloCourses) << "clicker conflict window released";
}

// The table scrolls its own content, so it is the scroll view as well.
QWidget *TWClickerConflictWindowController::scrollView() const
{
    return m_tableView;
}

// Measures the sentence at the label's width, 420 - 2 * 20 = 380, and closes the gap below it. If
// it needs 41, the delta is 101 - 41 = 60: the table moves from 131 up to 71 and the window
// shrinks from 367 to 307. If it needs 120, the delta is -19 and the window grows to 386.
void TWClickerConflictWindowController::setup()
{
    // The shift starts from the current positions, so a second pass would move everything again.
    if (m_isSetUp)
        return;
    m_isSetUp = true;
    reloadTable();
    const QString sentence = m_viewModel->conflictDescription();
    m_conflictDescription->setText(sentence);
    // Rounded up, so that a fraction of a pixel does not cut off the last line.
    const int needed
        = qCeil(TWWindowControllerBase::getHeightOfRowAtIndex(0, m_conflictDescription->width(), sentence));
    m_heightDelta = kDescriptionHeight - needed;
    m_conflictDescription->resize(m_conflictDescription->width(), needed);
    // The casts give the braced list one element type; the loop could not deduce it from two
    // different pointer types.
    for (QWidget *below : { static_cast<QWidget *>(m_tableView), static_cast<QWidget *>(m_okButton) })
        below->move(below->x(), below->y() - m_heightDelta);
    setFixedSize(width(), height() - m_heightDelta);
}

void TWClickerConflictWindowController::runModal()
{
    // Comes before showing, so the window appears at its final size.
    setup();
    ModalSession::showApplicationModal(this);
    raise();
    activateWindow();
}

// Can run repeatedly: the row count follows the list, and setItem deletes the item it replaces.
void TWClickerConflictWindowController::reloadTable()
{
    const QList<TWClickerConflictRow> &rows = m_viewModel->conflictedStudents();
    m_tableView->setRowCount(int(rows.size()));
    const QIcon warning = CourseImages::icon(kSystemWarningImage, QSize(kIconSide, kIconSide));
    const int nameWidth = m_tableView->columnWidth(NameColumn);
    for (int row = 0; row < rows.size(); ++row) {
        const TWClickerConflictRow &student = rows.at(row);
        auto *name = new QTableWidgetItem(student.name);
        name->setForeground(Qt::black);
        name->setFont(TWWindowControllerBase::systemFont(12.0));
        m_tableView->setItem(row, NameColumn, name);
        // Claimants carry the warning; the owner does not.
        auto *mark = new QTableWidgetItem;
        if (student.conflict != 0)
            mark->setIcon(warning);
        // The mark is also stored as a number, so it can be read from the cell without looking at
        // the icon.
        mark->setData(Qt::UserRole, student.conflict);
        m_tableView->setItem(row, ConflictColumn, mark);
        const qreal height = TWWindowControllerBase::getHeightOfRowAtIndex(row, nameWidth, student.name);
        // A measured height of 30.2 gives 31 + 8 = 39; one of 12 gives 20 and is raised to 22.
        // Without a usable measure the table's default height applies.
        m_tableView->setRowHeight(row,
            height > 0 ? qMax(qCeil(height) + 8, 22) : m_tableView->verticalHeader()->defaultSectionSize());
    }
}

// Sorts a copy and stores it back before the reload, because reloadTable reads the view model's
// list.
void TWClickerConflictWindowController::sortByName(Qt::SortOrder order)
{
    QList<TWClickerConflictRow> rows = m_viewModel->conflictedStudents();
    std::stable_sort(
        rows.begin(), rows.end(), [order](const TWClickerConflictRow &a, const TWClickerConflictRow &b) {
            // Digits count as plain characters here, unlike in the view model's first sort, so
            // "10" comes before "9".
            const int compared = TWClickerConflictViewModel::compareNames(a.name, b.name, false);
            // Descending flips the test instead of reversing the list, so equal names keep their
            // order in both directions.
            return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
        });
    m_viewModel->setConflictedStudents(rows);
    m_tableView->horizontalHeader()->setSortIndicatorShown(true);
    m_tableView->horizontalHeader()->setSortIndicator(NameColumn, order);
    reloadTable();
}

// Goes through close, so OK ends a modal run in closeEvent just as closing the window by its frame
// does.
void TWClickerConflictWindowController::okPressed()
{
    close();
}

void TWClickerConflictWindowController::closeEvent(QCloseEvent *event)
{
    // Ends the modal run of whoever ran the window that way; nothing when it was only shown.
    if (ModalSession::modalWindow() == this)
        ModalSession::abortModal();
    // The base class accepts the event; after that, deletion on close takes effect if it is still
    // set.
    QWidget::closeEvent(event);
}
