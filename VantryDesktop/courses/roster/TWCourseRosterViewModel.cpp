/*
 * Turns a roster into table rows, split into active and removed students, and carries out blocking
 * and unblocking. The two tab lists and m_participants, the list the table shows, hold the same
 * row objects; sorting reorders just the latter, so loading a tab again brings back its list's
 * order. A block or unblock moves its students to the other tab at once and waits in
 * m_blockingChanges, and blockingChangeAnswered() settles the waiting changes together when the
 * last answer is in. Rosters that arrive meanwhile are split by what those changes asked. Code
 * that shows this state listens to stateChanged, and is told of a new roster by two notifications.
 */
#include "courses/roster/TWCourseRosterViewModel.h"

#include "courses/CoursesLog.h"
#include "courses/roster/CourseRosterNotifications.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWReachability.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "widgets/TWLabel.h"
#include "widgets/TWStrings.h"
#include "widgets/TWWindowControllerBase.h"

#include "core/OutcomeUnknown.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QHash>
#include <QOperatingSystemVersion>
#include <QSet>

#include <algorithm>

namespace {

// The context is fixed by name because these helpers are outside the class. The panel translates
// its label in the same context.
QString localized(const char *text)
{
    return QCoreApplication::translate("TWCourseRosterViewModel", text);
}

const QColor kDroppedTextColor = QColor::fromRgbF(0x99 / 255.0f, 0x99 / 255.0f, 0x99 / 255.0f, 1.0f);
const QColor kConflictColor = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
const QString kDelimiter = QStringLiteral(", ");

// The conflicting ids in red, then ", " when both lists have ids, then the plain ids in the row's colour.
TWAttributedString clickerIdsText(
    const QStringList &conflicting, const QStringList &plain, const QColor &color)
{
    TWAttributedString text
        = TWAttributedString::formatStringWithColor(kConflictColor, conflicting, kDelimiter);
    // With no plain ids there is nothing to join, and the red part goes out without a trailing
    // delimiter.
    if (plain.isEmpty())
        return text;
    const TWAttributedString rest = TWAttributedString::formatStringWithColor(color, plain, kDelimiter);
    QString joined = text.string();
    if (!conflicting.isEmpty())
        joined += kDelimiter;
    // The runs of the plain part count from its own start and must be shifted. With "A1"
    // conflicting and "B2", "C3" plain, the joined text begins "A1, ", so offset is 4 and a run
    // starting at 0 starts at 4 in the result.
    const qsizetype offset = joined.size();
    TWAttributedString result(joined + rest.string());
    for (const TWAttributedString::Run &run : text.runs())
        result.addRun(run);
    for (TWAttributedString::Run run : rest.runs()) {
        run.start += offset;
        result.addRun(run);
    }
    return result;
}

// The unregistered rows after the others, each group in the order it has.
void moveUnregisteredLast(QList<TWCourseRosterTableAdapterPtr> &rows)
{
    const QString unregistered = QString::fromUtf8(kNotRegisteredName);
    std::stable_partition(
        rows.begin(), rows.end(), [&unregistered](const TWCourseRosterTableAdapterPtr &row) {
            return !row->name.contains(unregistered);
        });
}

// Gives both the text on show and the key of sorting, so the order matches what the instructor
// reads. The check-box and conflict columns have no text and give an empty string.
QString sortText(const TWCourseRosterTableAdapter &row, int column)
{
    switch (column) {
    case TWCourseRosterViewModel::NameColumn:
        return row.name;
    case TWCourseRosterViewModel::EmailColumn:
        return row.email;
    case TWCourseRosterViewModel::StudentIdColumn:
        return row.studentId;
    case TWCourseRosterViewModel::ClickerIdColumn:
        return row.remoteIdsString.string();
    case TWCourseRosterViewModel::StatusColumn:
        return row.statusString;
    default:
        return {};
    }
}

} // namespace

TWCourseRosterViewModel::TWCourseRosterViewModel(TWDependencyResolver &resolver, QObject *parent)
    : QAbstractTableModel(parent)
    , m_resolver(resolver)
    , m_activeStudentsTabViewItemTitle(localized(kActiveStudentsTabTitle).arg(0))
    , m_removedStudentsTabViewItemTitle(localized(kRemovedStudentsTabTitle).arg(0))
    , m_activateRemoveButtonTitle(localized(kRemoveButtonTitle))
{
    // Parts the platform does not know come as -1 and are written as 0, so a version known as 14.2
    // becomes "14.2.0".
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    m_systemVersionString = QStringLiteral("%1.%2.%3")
                                .arg(std::max(0, version.majorVersion()))
                                .arg(std::max(0, version.minorVersion()))
                                .arg(std::max(0, version.microVersion()));
    qCDebug(lcKeloCourses) << "course roster model made";
}

TWCourseRosterViewModel::~TWCourseRosterViewModel()
{
    qCDebug(lcKeloCourses) << "course roster model released";
}

// ---- The table ----

int TWCourseRosterViewModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_participants.size());
}

int TWCourseRosterViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWCourseRosterViewModel::data(const QModelIndex &index, int role) const
{
    // An index kept from a longer list may point past the end, so the row is checked against the
    // present list before it is used.
    if (!index.isValid() || index.row() >= m_participants.size())
        return {};
    const TWCourseRosterTableAdapter &row = *m_participants.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == CheckboxColumn || column == ClickerConflictColumn)
            return {};
        return sortText(row, column);
    case Qt::ToolTipRole:
        // The cell cuts long lists short.
        if (column == ClickerIdColumn && !row.remoteIdsString.string().isEmpty())
            return TWLabel::plainToolTip(row.remoteIdsString.string());
        return {};
    case Qt::ForegroundRole:
        return column == CheckboxColumn || column == ClickerConflictColumn ? QVariant()
                                                                           : QVariant(row.textColor);
    case Qt::CheckStateRole:
        if (column == CheckboxColumn)
            return row.checkboxState == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case ConflictIconHiddenRole:
        return column == ClickerConflictColumn ? QVariant(row.isClickerConflictIconHidden) : QVariant();
    default:
        return {};
    }
}

QVariant TWCourseRosterViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The header asks this when another column is clicked, so a first click sorts ascending and
    // the next one on the same column reverses it.
    if (role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return localized("Name");
    case EmailColumn:
        return localized("Email");
    case StudentIdColumn:
        return localized("Student ID");
    case ClickerIdColumn:
        return localized("Clicker ID");
    case StatusColumn:
        return localized("Status");
    default:
        // The check-box and conflict columns get an empty heading; the inherited implementation
        // would number them.
        return QString();
    }
}

Qt::ItemFlags TWCourseRosterViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == CheckboxColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    // Cells are enabled but not selectable or editable, in line with a table where a row is picked
    // by its check box.
    return Qt::ItemIsEnabled;
}

bool TWCourseRosterViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != CheckboxColumn
        || index.row() >= m_participants.size())
        return false;
    // Only a full check counts: Qt::Checked gives 1, while Qt::Unchecked and Qt::PartiallyChecked
    // both give 0. The call also emits dataChanged, so it is not repeated here.
    setupAdapterCheckboxStateWithState(value.toInt() == Qt::Checked ? 1 : 0, index.row());
    return true;
}

bool TWCourseRosterViewModel::isSortableColumn(int column)
{
    return column == NameColumn || column == EmailColumn || column == StudentIdColumn
        || column == ClickerIdColumn || column == StatusColumn;
}

void TWCourseRosterViewModel::sort(int column, Qt::SortOrder order)
{
    if (!isSortableColumn(column))
        return;
    // Remembered so that showBlocked() can restore the chosen order after it has rebuilt the
    // lists.
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The old order is needed further down to find which student each persistent index stood for.
    // Copying the list copies pointers, not rows.
    const QList<TWCourseRosterTableAdapterPtr> before = m_participants;
    // Stable, so rows with equal text keep the order they had: sorting by name and then by status
    // leaves the names in order within each status.
    std::stable_sort(m_participants.begin(), m_participants.end(),
        [column, order](const TWCourseRosterTableAdapterPtr &a, const TWCourseRosterTableAdapterPtr &b) {
            // Case counts, so "Zimmer" comes before "adams" in ascending order.
            const int compared = sortText(*a, column).compare(sortText(*b, column), Qt::CaseSensitive);
            // Both directions use a strict comparison. Negating the ascending test for the
            // descending one would call equal rows smaller than each other, which the sort does
            // not allow.
            return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
        });
    moveUnregisteredLast(m_participants);
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        // Persistent indexes must follow their student, not their position. Rows are matched by
        // pointer: if the student of row 0 is now in row 3, an index (0, column) becomes (3,
        // column).
        QHash<const TWCourseRosterTableAdapter *, int> rowOf;
        for (int i = 0; i < m_participants.size(); ++i)
            rowOf.insert(m_participants.at(i).get(), i);
        QModelIndexList to;
        for (const QModelIndex &index : from)
            to.append(this->index(rowOf.value(before.at(index.row()).get()), index.column()));
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- Rows ----

TWCourseRosterTableAdapterPtr TWCourseRosterViewModel::rowForParticipant(
    const KeloParticipantPtr &participant)
{
    auto row = std::make_shared<TWCourseRosterTableAdapter>();
    row->participant = participant;
    row->participantId = participant->identifier();
    row->identifier = VantryID::identifierFromString(participant->identifier());
    // A first value from the participant. setupActiveAndRemovedStudentsWithRoster() overwrites it
    // with the tab the row was put in, which may differ while a change is on its way.
    row->isBlockedUser = participant->blockedUser() != 0;
    row->isSelfRemoved = participant->isSelfRemoved();
    row->email = participant->email();
    row->studentId = participant->studentId();
    row->firstName = participant->firstName();
    row->lastName = participant->lastName();
    // The status tells whether students dropped the course themselves and says nothing of
    // blocking, so a row in either tab can be grey and "Dropped".
    row->statusString = localized(row->isSelfRemoved ? kDroppedStatus : kActiveStatus);
    row->textColor = row->isSelfRemoved ? kDroppedTextColor : QColor(Qt::black);
    row->checkboxState = 0;
    // One missing part is enough: a first name without a last name also shows the placeholder and
    // not half a name.
    row->name = row->firstName.isEmpty() || row->lastName.isEmpty()
        ? localized(kNotRegisteredName)
        : QStringLiteral("%1, %2").arg(row->lastName, row->firstName);

    QStringList conflicting;
    QStringList plain;
    if (!participant->nonRegisteredClickerId().isEmpty()) {
        // A clicker that voted unregistered shows alone, whatever else the entry carries.
        plain.append(participant->nonRegisteredClickerId());
    } else if (participant->remoteIds() != nullptr) {
        const QString self = participant->identifier().toLower();
        for (const JsonValue &value : *participant->remoteIds()) {
            const QString remoteId = value.toString();
            if (remoteId.isEmpty())
                continue;
            const QString lowered = remoteId.toLower();
            // An id is red when a conflict names it and its current owner is someone else. For
            // participant "P1" with the id "AB12", a conflict on "ab12" owned by "P2" makes it
            // red; the same conflict owned by "p1" leaves it plain.
            const bool ownedByAnother = std::any_of(participant->clickerConflicts().cbegin(),
                participant->clickerConflicts().cend(), [&](const KeloClickerConflictPtr &conflict) {
                    return conflict != nullptr && conflict->remoteId().toLower() == lowered
                        && conflict->curOwner().toLower() != self;
                });
            (ownedByAnother ? conflicting : plain).append(remoteId);
        }
    }
    row->remoteIdsString = clickerIdsText(conflicting, plain, row->textColor);
    row->clickerConflicts = participant->clickerConflicts();
    // The icon follows the red ids, not the list of conflicts: a student whose conflicts all name
    // themselves as owner, or name ids not listed here, has conflicts but no icon.
    row->isClickerConflictIconHidden = conflicting.isEmpty();
    return row;
}

QList<TWCourseRosterTableAdapterPtr> TWCourseRosterViewModel::setupWithRoster(
    const std::vector<KeloParticipantPtr> &participants)
{
    QList<TWCourseRosterTableAdapterPtr> rows;
    rows.reserve(qsizetype(participants.size()));
    // Null entries are left out, so a row's position need not match the participant's position in
    // the roster.
    for (const KeloParticipantPtr &participant : participants)
        if (participant != nullptr)
            rows.append(rowForParticipant(participant));
    return rows;
}

void TWCourseRosterViewModel::setupActiveAndRemovedStudentsWithRoster(
    const KeloRosterPtr &roster, const QString &courseId)
{
    // What the blocks and unblocks still on their way asked, the last one of a student winning: the
    // roster may have been read before the service took them.
    QHash<QString, bool> asked;
    // insert() replaces, and the changes are in the order they were made. If a student was blocked
    // and then unblocked with both answers pending, false remains, and the student goes to the
    // active tab even if this roster still says blocked.
    for (const std::shared_ptr<BlockingChange> &change : std::as_const(m_blockingChanges))
        for (const auto &[id, wasBlocked] : std::as_const(change->students))
            asked.insert(id, change->block);
    // A null roster leaves both lists empty, which clears the tabs and sets their counts to 0.
    std::vector<KeloParticipantPtr> active;
    std::vector<KeloParticipantPtr> removed;
    if (roster != nullptr)
        for (const KeloParticipantPtr &participant : roster->participants())
            if (participant != nullptr)
                (asked.value(participant->identifier().toLower(), participant->blockedUser() != 0) ? removed
                                                                                                   : active)
                    .push_back(participant);
    QList<TWCourseRosterTableAdapterPtr> activeRows = setupWithRoster(active);
    QList<TWCourseRosterTableAdapterPtr> removedRows = setupWithRoster(removed);
    // The flag must agree with the list the row is in, because showBlocked() later sorts rows into
    // tabs by this flag alone.
    for (const TWCourseRosterTableAdapterPtr &row : std::as_const(activeRows))
        row->isBlockedUser = false;
    for (const TWCourseRosterTableAdapterPtr &row : std::as_const(removedRows))
        row->isBlockedUser = true;
    setActiveStudents(activeRows);
    setRemovedStudents(removedRows);
    // Selecting the tab again is what loads the new rows into the table; the two setters above
    // change just the tab lists and titles.
    if (m_isActiveStudentsTabSelected)
        setIsActiveStudentsTabSelected(true);
    else if (m_isRemovedStudentsTabSelected)
        setIsRemovedStudentsTabSelected(true);
    m_courseId = courseId;
    emit stateChanged();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The order matters: the first notification makes the panel reload its tab in list order,
    // which would undo the sort asked for by the second.
    center.post(QString::fromLatin1(kUpdateTabViewDisplayNotification), this);
    center.post(QString::fromLatin1(kSortNameColumnNotification), this);
}

// Changes the tab's list and its count but not the rows on show. A caller replacing the list of
// the selected tab must follow with setParticipants().
void TWCourseRosterViewModel::setActiveStudents(const QList<TWCourseRosterTableAdapterPtr> &rows)
{
    m_activeStudents = rows;
    m_activeStudentsTabViewItemTitle = localized(kActiveStudentsTabTitle).arg(rows.size());
    emit stateChanged();
}

void TWCourseRosterViewModel::setRemovedStudents(const QList<TWCourseRosterTableAdapterPtr> &rows)
{
    m_removedStudents = rows;
    m_removedStudentsTabViewItemTitle = localized(kRemovedStudentsTabTitle).arg(rows.size());
    emit stateChanged();
}

void TWCourseRosterViewModel::setParticipants(const QList<TWCourseRosterTableAdapterPtr> &rows)
{
    // A full reset, so views drop what they knew of the old rows, and persistent indexes become
    // invalid. The rows stay shared with the tab's list.
    beginResetModel();
    m_participants = rows;
    endResetModel();
}

// ---- Tabs and check boxes ----

void TWCourseRosterViewModel::setIsActiveStudentsTabSelected(bool selected)
{
    // The two tab flags are independent here: selecting one does not clear the other, so the
    // caller does both. Deselecting keeps the rows and the button's title until the other tab
    // replaces them.
    m_isActiveStudentsTabSelected = selected;
    if (selected) {
        setParticipants(m_activeStudents);
        m_activateRemoveButtonTitle = localized(kRemoveButtonTitle);
    }
    emit stateChanged();
}

void TWCourseRosterViewModel::setIsRemovedStudentsTabSelected(bool selected)
{
    m_isRemovedStudentsTabSelected = selected;
    if (selected) {
        setParticipants(m_removedStudents);
        m_activateRemoveButtonTitle = localized(kActivateButtonTitle);
    }
    emit stateChanged();
}

void TWCourseRosterViewModel::setupAdapterCheckboxStatesWithState(int state)
{
    // Reaches just the tab on show; the checks of the other tab stay as they are.
    for (const TWCourseRosterTableAdapterPtr &row : std::as_const(m_participants))
        row->checkboxState = state;
    // Guarded because an empty list would give a last row of -1 and so an invalid index.
    if (!m_participants.isEmpty())
        emit dataChanged(index(0, CheckboxColumn), index(int(m_participants.size()) - 1, CheckboxColumn),
            { Qt::CheckStateRole });
    // A header checked over an empty tab checks no one: the button stays off rather than send an empty
    // request.
    updateActivateRemoveButtonEnabledState();
}

void TWCourseRosterViewModel::setupAdapterCheckboxStateWithState(int state, int index)
{
    if (!KELO_SOFT_ASSERT(lcKeloCourses(), index >= 0 && index < m_participants.size()))
        return;
    const TWCourseRosterTableAdapterPtr &row = m_participants.at(index);
    row->checkboxState = state;
    const QString id = row->participantId.toLower();
    // The change is also looked up by id in both tab lists, so it reaches the tab's own row even
    // if that were not the same object as the one on show.
    for (const QList<TWCourseRosterTableAdapterPtr> *list : { &m_activeStudents, &m_removedStudents }) {
        const auto same
            = std::find_if(list->cbegin(), list->cend(), [&id](const TWCourseRosterTableAdapterPtr &other) {
                  return other->participantId.toLower() == id;
              });
        if (same != list->cend())
            (*same)->checkboxState = state;
    }
    // The parameter hides the model's index() method, hence the explicit this.
    const QModelIndex cell = this->index(index, CheckboxColumn);
    emit dataChanged(cell, cell, { Qt::CheckStateRole });
    updateActivateRemoveButtonEnabledState();
}

void TWCourseRosterViewModel::updateActivateRemoveButtonEnabledState()
{
    // Counts the rows on show alone, and an empty tab gives false. Code that changes checks or
    // replaces the rows has to call this afterwards, since the result is stored.
    m_isActivateRemoveButtonEnabled = std::any_of(m_participants.cbegin(), m_participants.cend(),
        [](const TWCourseRosterTableAdapterPtr &row) { return row->checkboxState == 1; });
    emit stateChanged();
}

QStringList TWCourseRosterViewModel::getStudentIdsWithAdapterCheckboxOnState() const
{
    QStringList ids;
    for (const TWCourseRosterTableAdapterPtr &row : m_participants)
        if (row->checkboxState == 1)
            ids.append(row->participantId);
    return ids;
}

void TWCourseRosterViewModel::setCheckboxTableColumnHeaderButtonState(int state)
{
    m_checkboxTableColumnHeaderButtonState = state;
    emit stateChanged();
}

void TWCourseRosterViewModel::setIsAttendanceSessionActive(bool active)
{
    m_isAttendanceSessionActive = active;
    emit stateChanged();
}

void TWCourseRosterViewModel::setNetworkRequestCount(int count)
{
    // A count below zero is taken as none running. Spinner and overlay appear and vanish together,
    // at the first request and after the last.
    m_networkRequestCount = std::max(0, count);
    m_isProgressIndicatorHidden = m_networkRequestCount == 0;
    m_isBlockingOverlayHidden = m_isProgressIndicatorHidden;
    emit stateChanged();
}

void TWCourseRosterViewModel::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Blocking ----

void TWCourseRosterViewModel::blockStudents()
{
    changeBlocking(true);
}

void TWCourseRosterViewModel::unblockStudents()
{
    changeBlocking(false);
}

void TWCourseRosterViewModel::changeBlocking(bool block)
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    // Checked before anything is moved, so without the service the tabs and checks stay as they
    // were.
    if (!KELO_SOFT_ASSERT(lcKeloCourses(), api != nullptr))
        return;
    auto change = std::make_shared<BlockingChange>();
    change->block = block;
    change->headerState = m_checkboxTableColumnHeaderButtonState;
    change->message = localized(block ? kFailedToBlockStudentsMessage : kFailedToUnblockStudentsMessage);
    auto ids = JsonList::create();
    QList<QPair<QString, bool>> asked;
    // Collected before showBlocked(), which clears the checks. Each student is noted with two
    // states: the one before, for putting back, and the one asked, for showing now. Blocking an
    // active student gives (id, false) in change->students and (id, true) in asked.
    for (const TWCourseRosterTableAdapterPtr &row : std::as_const(m_participants)) {
        if (row->checkboxState != 1)
            continue;
        ids->append(row->participantId);
        change->students.append({ row->participantId.toLower(), row->isBlockedUser });
        asked.append({ row->participantId.toLower(), block });
    }
    // The roster stays usable: the students show as asked at once, so that a newer change of them can
    // follow this one before the service answers it (the request layer lets the newer take it over).
    m_blockingChanges.append(change);
    showBlocked(asked, false);
    setCheckboxTableColumnHeaderButtonState(0);
    // The callback shares ownership of the change, so its answer can be recorded whatever becomes
    // of the list. The response's contents are ignored: only the error counts.
    const auto completion = MainQueue::bound(
        this, [this, change](const KeloCourseBlockingStudentsResponseV1Ptr &, const VantryError &error) {
            change->answered = true;
            change->error = error;
            blockingChangeAnswered();
        });
    if (block)
        api->blockStudentsWithStudentIds(ids, m_courseId, completion);
    else
        api->unblockStudentsWithStudentIds(ids, m_courseId, completion);
}

void TWCourseRosterViewModel::blockingChangeAnswered()
{
    // While one change is unanswered none is settled, since a later change can decide where a
    // student of an earlier one belongs.
    if (std::any_of(m_blockingChanges.cbegin(), m_blockingChanges.cend(),
            [](const std::shared_ptr<BlockingChange> &change) { return !change->answered; }))
        return;
    // The list is emptied before anyone is told, so that a roster read as a result is split by
    // what the service says and not by changes already answered.
    const QList<std::shared_ptr<BlockingChange>> changes = std::exchange(m_blockingChanges, {});
    // Searched from the end, so the message is that of the newest change that failed, for whatever
    // reason.
    const auto refused = std::find_if(changes.crbegin(), changes.crend(),
        [](const std::shared_ptr<BlockingChange> &change) { return bool(change->error); });
    if (refused == changes.crend()) {
        emit stateChanged();
        handleCourseBlockingRequestDidSucceed();
        return;
    }
    if (changes.size() == 1 && !OutcomeUnknown::isOutcomeUnknown(changes.front()->error)) {
        // Refused: the service holds the students as they were: back in their tab, checked, to try again. One
        // whose outcome is unknown may have been carried out: read back below, as for several.
        const BlockingChange &change = *changes.front();
        showBlocked(change.students, true);
        setCheckboxTableColumnHeaderButtonState(change.headerState);
        handleCourseBlockingRequestDidFailWithMessage(change.message, change.error);
        return;
    }
    // A change the service refused left its students as they were: back in their tab, checked, unless a
    // later change of them went through (or may have: its outcome is unknown). Walked newest first, so
    // that a student of several refused changes ends as before the oldest. A refused change may have taken
    // over an older one the service carried out all the same: what the roster holds is read back too (if
    // that read fails, offline, the students stay where they were put back), and the refusal told once
    // (last: the alert may run a loop of its own).
    QSet<QString> settled;
    QList<QPair<QString, bool>> putBack;
    int headerState = 0;
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        const BlockingChange &change = **it;
        const bool refusedKnown = change.error && !OutcomeUnknown::isOutcomeUnknown(change.error);
        for (const auto &student : change.students) {
            if (refusedKnown && !settled.contains(student.first)) {
                // An older refused change replaces what a newer one noted. If an active student
                // was blocked and then unblocked and both were refused, the walk first notes true
                // and then false, and the student ends in the active tab.
                putBack.erase(std::remove_if(putBack.begin(), putBack.end(),
                                  [&](const QPair<QString, bool> &s) { return s.first == student.first; }),
                    putBack.end());
                putBack.append(student);
            } else if (!refusedKnown) {
                // Settles the student against older changes alone. If a block was refused but a
                // later unblock went through, the student stays active; if the block went through
                // and the later unblock was refused, true is already noted and the student goes
                // back to the removed tab.
                settled.insert(student.first);
            }
        }
        // The last value written is that of the oldest refused change, to match the students, who
        // go back to how they were before it.
        if (refusedKnown)
            headerState = change.headerState;
    }
    if (!putBack.isEmpty()) {
        showBlocked(putBack, true);
        setCheckboxTableColumnHeaderButtonState(headerState);
    }
    emit stateChanged();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), this);
    // An unknown outcome gets its own message, because saying that the change failed could be
    // untrue.
    const bool unknown = OutcomeUnknown::isOutcomeUnknown((*refused)->error);
    handleCourseBlockingRequestDidFailWithMessage(
        unknown ? localized(kRosterChangeNotConfirmedMessage) : (*refused)->message, (*refused)->error);
}

void TWCourseRosterViewModel::showBlocked(const QList<QPair<QString, bool>> &students, bool checked)
{
    QHash<QString, bool> blocked;
    for (const auto &[id, isBlocked] : students)
        blocked.insert(id, isBlocked);
    QList<TWCourseRosterTableAdapterPtr> active;
    QList<TWCourseRosterTableAdapterPtr> removed;
    QList<TWCourseRosterTableAdapterPtr> moved;
    for (const QList<TWCourseRosterTableAdapterPtr> *list : { &m_activeStudents, &m_removedStudents })
        for (const TWCourseRosterTableAdapterPtr &row : *list) {
            const auto found = blocked.constFind(row->participantId.toLower());
            // Students not named keep their tab and their check; the list is rebuilt around them
            // in the same order.
            if (found == blocked.cend()) {
                (row->isBlockedUser ? removed : active).append(row);
                continue;
            }
            row->checkboxState = checked ? 1 : 0;
            // Compared before the flag is overwritten below, or no student would ever count as
            // moved. An active student asked to be blocked differs here, joins moved, and then
            // goes to the removed list by the new flag.
            if (row->isBlockedUser != found.value())
                moved.append(row);
            else
                (row->isBlockedUser ? removed : active).append(row);
            row->isBlockedUser = found.value();
        }
    // A moved student goes last in the other tab; the tab's order is then the one the instructor chose.
    for (const TWCourseRosterTableAdapterPtr &row : std::as_const(moved))
        (row->isBlockedUser ? removed : active).append(row);
    setActiveStudents(active);
    setRemovedStudents(removed);
    // The table is loaded from the rebuilt lists, and the active tab stands in when neither tab is
    // selected.
    setParticipants(m_isRemovedStudentsTabSelected ? m_removedStudents : m_activeStudents);
    // Loading put the rows back in list order. Before the first sort there is no column to
    // restore.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
    updateActivateRemoveButtonEnabledState();
}

void TWCourseRosterViewModel::handleCourseBlockingRequestDidSucceed()
{
    // The students already moved when the request was made. What remains is to clear the header
    // and post the notification that the path for several changes also uses to have the roster
    // read back.
    setCheckboxTableColumnHeaderButtonState(0);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification), this);
}

void TWCourseRosterViewModel::handleCourseBlockingRequestDidFailWithMessage(
    const QString &message, const VantryError &error)
{
    qCWarning(lcKeloCourses) << "Blocking or unblocking students failed:" << error.localizedDescription();
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(
        QString::asprintf("%d %s\n", __LINE__, "handleCourseBlockingRequestDidFailWithMessage"));
    payload.setCourseId(m_courseId.isEmpty() ? QStringLiteral("missing") : m_courseId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
    // A reachability function set on the model is asked first, and the shared one otherwise. When
    // offline, the offline message replaces the given one, since the connection explains the
    // failure better.
    const bool reachable
        = m_isNetworkReachable ? m_isNetworkReachable() : TWReachability::sharedInstance().isReachable();
    TWWindowControllerBase::showErrorWithMessage(reachable ? message : localized(kInternetOfflineMessage));
    // Worked out after the message, from the checks as they are then: students put back checked
    // leave the button on for another try.
    updateActivateRemoveButtonEnabledState();
}
