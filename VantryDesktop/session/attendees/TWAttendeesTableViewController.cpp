/*
 * Puts the attendees table model on screen as a two-column table and passes the window's changes
 * on to that model. A change usually takes one path: the model is altered, the data source
 * reloads, and listsChanged tells the window to count again; updated response marks redraw just
 * the right column instead. A cell is drawn by fetching its row by index, turning it into text,
 * alignment and colour, and setting those on one reusable view per column. The right column's
 * title and visibility and the sort prototypes are derived from the model's sessions and drawers,
 * so they are refreshed when those change. After cleanup() the model is gone, and the table reads
 * as empty.
 */
#include "session/attendees/TWAttendeesTableViewController.h"

#include "session/TWPollingSessionModel.h"
#include "session/attendees/NameColumnTableCellView.h"
#include "session/attendees/RightColumnTableCellView.h"
#include "session/attendees/TWAttendeesTableCellDelegate.h"
#include "session/attendees/TWAttendeesTableDataSource.h"

#include "widgets/TWColor.h"
#include "widgets/TWCustomTableHeaderCell.h"

#include "notifications/NotificationCenter.h"

#include <QHeaderView>
#include <QLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 22;
constexpr int kRightColumnWidth = 90;

} // namespace

// The two cell views get no parent, because they serve as stamps that viewForTableColumn fills
// again for each cell; the destructor deletes them. The data source and the delegate are children
// of this object instead.
TWAttendeesTableViewController::TWAttendeesTableViewController(TWPollingSessionModel *pollingSessionModel,
    const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive,
    QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<TWAttendeesTableModel>(
          pollingSessionModel, quizzingSessionModel, isAttendanceSessionActive))
    , m_view(new QWidget)
    , m_dataSource(new TWAttendeesTableDataSource(this))
    , m_nameCell(new NameColumnTableCellView)
    , m_rightCell(new RightColumnTableCellView)
{
    m_view->setObjectName(QStringLiteral("TWAttendeesTableView"));
    m_layout = new QVBoxLayout(m_view);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableView(m_view);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // Replaces the table's own header, so it has to come before horizontalHeader() is fetched
    // below; settings made on the earlier header would be lost with it.
    m_tableView->setHorizontalHeader(new TWCustomTableHeaderCell(Qt::Horizontal, m_tableView));
    // Set before the per-column resize modes, which address sections that exist once the table has
    // a model with columns.
    m_tableView->setModel(m_dataSource);
    m_tableView->setItemDelegate(new TWAttendeesTableCellDelegate(this));
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->setShowGrid(false);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(RightColumn, QHeaderView::Fixed);
    header->resizeSection(RightColumn, kRightColumnWidth);
    // A header made by hand does not start out clickable as the one QTableView makes for itself
    // does, and without this sectionClicked is not emitted.
    header->setSectionsClickable(true);
    // No ordering exists until the first click; clickColumnHeader shows the arrow then.
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == NameColumn || section == RightColumn)
            clickColumnHeader(Column(section));
    });
    m_layout->addWidget(m_tableView);

    // The sessions passed in are already in the model, so only the notifications, the right column
    // and the sort prototypes remain to be set up, the last two from the model's flags.
    observePollingSession(pollingSessionModel);

    updateRightColumn();
    setupSortDescriptors();
}

// The observers go first, since their callbacks capture this object. m_view is a guarded pointer:
// when the window that held the table was deleted earlier, it reads as null and is not freed a
// second time.
TWAttendeesTableViewController::~TWAttendeesTableViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    delete m_nameCell;
    delete m_rightCell;
    // A table never placed in a window is ours to free.
    if (m_view && !m_view->parent())
        delete m_view;
}

void TWAttendeesTableViewController::setupAttendeesAdapters(
    const QList<TWAttendanceSessionParticipantV1Ptr> &participants, bool isSettingUpFullState)
{
    if (m_model)
        m_model->setupAttendeesAdapters(participants, isSettingUpFullState);
    reloadData();
}

void TWAttendeesTableViewController::cleanupAttendanceSessionAttendees()
{
    if (m_model)
        m_model->cleanupAttendanceSessionAttendees();
    reloadData();
}

void TWAttendeesTableViewController::updateQuizzingSessionAttendees()
{
    if (m_model)
        m_model->updateQuizzingSessionAttendees();
    reloadData();
}

void TWAttendeesTableViewController::updateAfterPollingSessionAttendeeDidJoin(
    const TWPollingSessionAttendeeAdapterPtr &attendee)
{
    if (m_model)
        m_model->addPollingSessionAttendee(attendee);
    reloadData();
}

void TWAttendeesTableViewController::updateAfterPollingSessionAttendeesDidLeave(
    const QList<TWPollingSessionAttendeeAdapterPtr> &attendees)
{
    if (m_model)
        m_model->removePollingSessionAttendees(attendees);
    reloadData();
}

void TWAttendeesTableViewController::updatePollingAttendeesRespondedStatusAfterPollDidStart()
{
    if (m_model)
        m_model->updatePollingAttendeesRespondedStatusAfterPollDidStart();
    reloadData();
}

// No listsChanged here: a mark does not move a row between the lists, so the counts stay right.
// When the model reports that no mark changed, nothing is redrawn.
void TWAttendeesTableViewController::updateAttendeesRespondedStatusAfterPollingResponsesDidUpdate()
{
    // Pushes arrive many times a second and change only marks: the column is redrawn, the table
    // is not reset.
    if (m_model && m_model->updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate())
        m_dataSource->reloadColumn(RightColumn);
}

// Sends the signal by hand because it does not pass through reloadData; the window's headers would
// otherwise keep the counts from before the rows were converted. A caller that wants the table
// redrawn as well uses refreshTable().
void TWAttendeesTableViewController::setupAfterPollingSessionDidEnd()
{
    if (m_model)
        m_model->setupAfterPollingSessionDidEnd();
    emit listsChanged();
}

void TWAttendeesTableViewController::setupAfterQuizzingSessionDidEnd()
{
    if (m_model)
        m_model->setupAfterQuizzingSessionDidEnd();
    emit listsChanged();
}

qsizetype TWAttendeesTableViewController::getAttendingCount() const
{
    return m_model ? m_model->attendingCount() : 0;
}

qsizetype TWAttendeesTableViewController::getNotAttendingCount() const
{
    return m_model ? m_model->notAttendingCount() : 0;
}

// Runs again whenever the session changes and removes nothing itself, so it counts on
// observeOnlyFrom to put the new sender in place of the earlier one.
void TWAttendeesTableViewController::observePollingSession(TWPollingSessionModel *model)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observeOnlyFrom(this, QString::fromLatin1(kOnPollingStartedNotification), { model },
        [this](const Notification &) { updatePollingAttendeesRespondedStatusAfterPollDidStart(); });
    center.observeOnlyFrom(this, QString::fromLatin1(kPollingSessionAttendeesResponsesDidUpdateNotification),
        { model },
        [this](const Notification &) { updateAttendeesRespondedStatusAfterPollingResponsesDidUpdate(); });
}

// The model takes the session first, because the column and the sort prototypes are then read from
// its flags. After cleanup() there is no model, and null is observed instead of the session passed
// in, so a late call does not bring the notifications back.
void TWAttendeesTableViewController::updatePollingSessionModel(TWPollingSessionModel *model)
{
    if (m_model)
        m_model->setPollingSessionModel(model);
    observePollingSession(m_model ? model : nullptr);
    updateRightColumn();
    setupSortDescriptors();
    reloadData();
}

void TWAttendeesTableViewController::updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model)
{
    if (m_model)
        m_model->setQuizzingSessionModel(model);
    updateRightColumn();
    setupSortDescriptors();
    reloadData();
}

void TWAttendeesTableViewController::updateIsAttendingDrawerCollapsedState(bool collapsed)
{
    if (m_model)
        m_model->setIsAttendingDrawerCollapsed(collapsed);
    reloadData();
    updateRightColumn();
    setupSortDescriptors();
}

// The drawers decide which list the table shows, and this one also decides which attendee of a row
// the name column sorts by, so the prototypes are rebuilt along with the reload.
void TWAttendeesTableViewController::updateIsNotAttendingDrawerCollapsedState(bool collapsed)
{
    if (m_model)
        m_model->setIsNotAttendingDrawerCollapsed(collapsed);
    reloadData();
    updateRightColumn();
    setupSortDescriptors();
}

void TWAttendeesTableViewController::updateAttendanceSessionActiveState(bool active)
{
    if (m_model)
        m_model->setIsAttendanceSessionActive(active);
    setupSortDescriptors();
    reloadData();
    updateRightColumn();
}

// Rounded to whole pixels and held at zero or above: 312.6 gives 313, and -4 gives 0.
void TWAttendeesTableViewController::updateTableHeight(double height)
{
    m_tableView->setFixedHeight(qMax(0, qRound(height)));
}

void TWAttendeesTableViewController::updateTableTopConstraintConstant(double constant)
{
    m_layout->setContentsMargins(0, qMax(0, qRound(constant)), 0, 0);
}

// Notifications end first so that none arrives while the model is being taken down. The reload
// comes after the reset: with no model numberOfRows() is 0, which empties the table. A second call
// finds no model and merely reloads again.
void TWAttendeesTableViewController::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_model)
        m_model->cleanup();
    m_model.reset();
    reloadData();
}

void TWAttendeesTableViewController::reloadData()
{
    m_dataSource->reload();
    emit listsChanged();
}

// A unique_ptr gives a changeable model even inside a const method, so as_const is needed to pick
// the overload that only reads. The other one is meant for reordering, and the model's changeable
// list accessors throw away its indexes and force a full copy of the marks.
qsizetype TWAttendeesTableViewController::numberOfRows() const
{
    if (!m_model)
        return 0;
    const TWAttendeesTableRows *rows = std::as_const(*m_model).shownAdapters();
    return rows ? rows->size() : 0;
}

// Null stands for no model, no list shown or an index out of range, so callers need this one
// check. The row is returned as a shared pointer and stays alive even if the list drops it
// meanwhile.
TWAttendeesTableRow TWAttendeesTableViewController::shownRow(qsizetype row) const
{
    if (!m_model)
        return nullptr;
    const TWAttendeesTableRows *rows = std::as_const(*m_model).shownAdapters();
    if (!rows || row < 0 || row >= rows->size())
        return nullptr;
    return rows->at(row);
}

// An absent colour means the palette's text colour, as before the quiz starts. While the quiz
// runs, a current participant is black until done; a clicker counts as done once its answers equal
// the number of questions, so a clicker at 10 of 10 takes the completed colour although still
// current. Participants who are not current take that colour too.
std::optional<QColor> TWAttendeesTableViewController::quizzingColor(
    const TWQuizzingSessionAttendeeAdapter &attendee) const
{
    const TWAttendeesQuizzingSessionPtr quiz = m_model ? m_model->quizzingSessionModel() : nullptr;
    if (!quiz)
        return std::nullopt;
    if (!quiz->isQuizActive()) {
        if (quiz->isQuizComplete())
            return TWColor::quizzingParticipantsQuizCompleteTableRowTextColor();
        return std::nullopt;
    }
    const bool isCurrent = quiz->isCurrentParticipant(attendee.userId());
    const bool clickerDone = attendee.isClicker() && attendee.answerCount() == quiz->numberOfQuestions();
    if (isCurrent && !clickerDone)
        return QColor(Qt::black);
    return TWColor::quizzingParticipantsQuizCompleteTableRowTextColor();
}

// Needs a model and a row; cellContent ensures both, since shownRow gives no row without a model.
// A polling attendee's mark comes before quiz progress, and a row without one falls through to the
// quiz.
TWAttendeesTableViewController::CellContent TWAttendeesTableViewController::rightCellContent(
    const TWAttendeesTableRow &row) const
{
    CellContent content { QStringLiteral(""), Qt::AlignHCenter, std::nullopt };
    if (m_model->isPollingSessionActive()) {
        if (const TWPollingSessionAttendeeAdapterPtr attendee = row->pollingSessionAttendeeAdapter()) {
            content.text = attendee->respondedString();
            return content;
        }
    }
    const TWAttendeesQuizzingSessionPtr quiz = m_model->quizzingSessionModel();
    const TWQuizzingSessionAttendeeAdapterPtr attendee = row->quizzingSessionAttendeeAdapter();
    if (!quiz || !attendee)
        return content;
    content.alignment = Qt::AlignLeft;
    const int64_t questions = quiz->numberOfQuestions();
    // Before the quiz starts the cell shows a dash. Afterwards, with 10 questions, 3 answers read
    // "3 of 10", and a clicker with 10 answers gets the check mark. Another participant with 10
    // answers reads "10 of 10" until the quiz is submitted.
    if (!quiz->isQuizActive() && !quiz->isQuizComplete())
        content.text = QStringLiteral("-");
    else if (attendee->isQuizSubmitted() || (attendee->isClicker() && attendee->answerCount() == questions))
        content.text = QString(QChar(kRespondedCheckMark));
    else
        content.text = QStringLiteral("%1 of %2").arg(attendee->answerCount()).arg(questions);
    content.color = quizzingColor(*attendee);
    return content;
}

TWAttendeesTableViewController::CellContent TWAttendeesTableViewController::cellContent(
    Column column, qsizetype index) const
{
    const TWAttendeesTableRow row = shownRow(index);
    if (!row)
        return { QStringLiteral(""), column == NameColumn ? Qt::AlignLeft : Qt::AlignHCenter, std::nullopt };
    if (column == RightColumn)
        return rightCellContent(row);
    CellContent content { QStringLiteral(""), Qt::AlignLeft, std::nullopt };
    const TWAttendanceSessionAttendeeAdapterPtr attendance = row->attendanceSessionAttendeeAdapter();
    // A row can hold several attendees for one person, so the name is taken in a fixed order:
    // polling, quizzing, attendance. In the not-attending list only the attendance attendee
    // counts, and a row whose attendance state does not fit the shown list stays blank.
    if (m_model->isTableDataSourceAttendingAdapters()) {
        if (const auto polling = row->pollingSessionAttendeeAdapter()) {
            content.text = polling->name();
        } else if (const auto quizzing = row->quizzingSessionAttendeeAdapter()) {
            content.text = quizzing->name();
            content.color = quizzingColor(*quizzing);
        } else if (attendance && attendance->isAttending()) {
            content.text = attendance->name();
        }
    } else if (attendance && !attendance->isAttending()) {
        content.text = attendance->name();
    }
    return content;
}

// The returned view is shared by all rows of the column, and the next call for that column
// overwrites it, so it has to be drawn before then. A negative width turns eliding off; a width of
// 90 with margins of 5 on both sides leaves 80 pixels for the text.
QWidget *TWAttendeesTableViewController::viewForTableColumn(Column column, qsizetype row, int width)
{
    const CellContent content = cellContent(column, row);
    QLabel *label = column == NameColumn ? m_nameCell->nameLabel() : m_rightCell->rightColumnLabel();
    const QMargins margins = label->parentWidget()->layout()->contentsMargins();
    label->setText(width < 0 ? content.text
                             : label->fontMetrics().elidedText(
                                 content.text, Qt::ElideRight, width - margins.left() - margins.right()));
    label->setAlignment(content.alignment | Qt::AlignVCenter);
    // Starts from the table's palette each time, since a colour set for the previous row would
    // otherwise stay on the shared label. QLabel paints with WindowText while the table's cells
    // use Text, hence the copy between the two roles when there is no colour.
    QPalette palette = m_tableView->palette();
    if (content.color)
        palette.setColor(QPalette::WindowText, *content.color);
    else
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
    label->setPalette(palette);
    return column == NameColumn ? static_cast<QWidget *>(m_nameCell) : m_rightCell;
}

void TWAttendeesTableViewController::updateRightColumn()
{
    const bool hidden = m_model ? m_model->isRightColumnHidden() : true;
    m_dataSource->setRightColumnTitle(m_model ? m_model->rightColumnTitleString() : QStringLiteral(""));
    m_tableView->setColumnHidden(RightColumn, hidden);
}

// Changes what the next click on a header starts from, not the ordering already in force. With the
// not-attending list open names sort by the attendance attendee, the one that list shows; with it
// collapsed a polling session's attendee comes first, then a quizzing session's.
void TWAttendeesTableViewController::setupSortDescriptors()
{
    if (!m_model)
        return;
    QString nameKey = QString::fromLatin1(kAttendanceSessionAttendeeAdapterKey);
    if (m_model->isNotAttendingDrawerCollapsed() && m_model->isPollingSessionActive())
        nameKey = QString::fromLatin1(kPollingSessionAttendeeAdapterKey);
    else if (m_model->isNotAttendingDrawerCollapsed() && m_model->isQuizzingSessionActive())
        nameKey = QString::fromLatin1(kQuizzingSessionAttendeeAdapterKey);
    m_namePrototype = TWAttendeesSortDescriptor::nameDescriptor(nameKey);
    if (m_model->isPollingSessionActive())
        m_rightPrototype = TWAttendeesSortDescriptor::respondedDescriptor();
    else if (m_model->isQuizzingSessionActive())
        m_rightPrototype = TWAttendeesSortDescriptor::progressDescriptor();
    else
        m_rightPrototype = TWAttendeesSortDescriptor();
}

TWAttendeesSortDescriptor TWAttendeesTableViewController::sortDescriptorPrototype(Column column) const
{
    return column == NameColumn ? m_namePrototype : m_rightPrototype;
}

// Keeps at most two orderings. Clicking Name and then the right column gives right, name; the
// right column again gives right reversed, name; Name again gives a fresh name ordering, with
// right reversed as its tie-breaker.
void TWAttendeesTableViewController::clickColumnHeader(Column column)
{
    if (m_sortColumn == column && !m_sortDescriptors.isEmpty()) {
        m_sortDescriptors.first() = m_sortDescriptors.first().reversed();
    } else {
        // The other column's ordering, when there was one, breaks the ties of this one.
        QList<TWAttendeesSortDescriptor> descriptors { sortDescriptorPrototype(column) };
        if (!m_sortDescriptors.isEmpty())
            descriptors.append(m_sortDescriptors.first());
        m_sortDescriptors = descriptors;
        m_sortColumn = column;
    }
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(
        column, m_sortDescriptors.first().ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    sortDescriptorsDidChange();
}

// Takes the changeable list on purpose, because the model's own rows are reordered and the cells
// read them by index. Null means that no list is shown, and then there is nothing to sort.
void TWAttendeesTableViewController::sortDescriptorsDidChange()
{
    if (m_model) {
        if (TWAttendeesTableRows *rows = m_model->shownAdapters())
            TWAttendeesSortDescriptor::sort(*rows, m_sortDescriptors);
    }
    reloadData();
}
