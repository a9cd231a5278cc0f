/*
 * Feeds a table of past sessions from two lists: m_sessions, kept in the order the service gave,
 * and m_sessionAdapters, the rows that sorting may rearrange. The two are tied by identifier, so a
 * row number must not be used as an index into m_sessions. New sessions refill the rows; deleting
 * and ending go to the REST service first and change both lists after it reports success. A
 * notification then tells the panel to rebuild its cell widgets, which is why it is posted last.
 * The enabling flags travel separately, through flagsChanged.
 */
#include "dashboard/TWSessionHistoryModel.h"

#include "dashboard/DashboardLog.h"

#include "frame/TWDependencyResolver.h"
#include "frame/TWReachability.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "results/TWExportModel.h"
#include "widgets/TWColor.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include "service/FacilitatorCredentialedRestApi.h"

#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLocale>

#include <algorithm>

namespace {

// The two types that have a badge and a tool tip in the type column; a row with another value
// shows neither there, but still sorts by its number.
constexpr uint64_t kPollingSessionType = 2;
constexpr uint64_t kQuizzingSessionType = 3;

QString localized(const char *text)
{
    return QCoreApplication::translate("TWSessionHistoryModel", text);
}

// Gives the log a readable value for a null session as well as for one without an identifier, so
// the failure path needs no checks of its own.
QString identifierText(const PastSessionV3Ptr &session)
{
    return session != nullptr && session->identifier() ? session->identifier()->description()
                                                       : QStringLiteral("missing");
}

void logSessionFailure(
    const VantryError &error, const PastSessionV3Ptr &session, const char *operation, int line)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(QString::asprintf("%d %s\n", line, operation));
    payload.setSessionId(identifierText(session));
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

} // namespace

TWSessionHistoryModel::TWSessionHistoryModel(TWDependencyResolver &resolver, QObject *parent)
    : QAbstractTableModel(parent)
    , m_resolver(resolver)
    , m_exportModel(new TWExportModel(resolver, this))
{
    // False means "not disabled" here. With no sessions yet this leaves the table enabled and the
    // export off; the signal it emits comes before an owner can connect, so an owner has to read
    // the flags once itself.
    setIsControlsEnabled(false);
    // The stored flag is the reverse of the signal's: a download in progress makes "hidden" false.
    connect(m_exportModel, &TWExportModel::downloadInProgressChanged, this, [this](bool inProgress) {
        m_isExportProgressIndicatorHidden = !inProgress;
        emit flagsChanged();
    });
}

TWSessionHistoryModel::~TWSessionHistoryModel() = default;

void TWSessionHistoryModel::cleanup()
{
    // Disconnecting comes first, so that nothing the export model signals during its own cleanup
    // changes the flags or reaches the panel.
    disconnect(m_exportModel, nullptr, this, nullptr);
    m_exportModel->cleanup();
}

void TWSessionHistoryModel::setSessions(const QList<PastSessionV3Ptr> &sessions)
{
    m_sessions = sessions;
    setupSessionsDictionary();
    // The table flag is handed back as it stands, so a reload does not unlock a table that the
    // dashboard has locked.
    updateFlags(!m_sessions.isEmpty(), m_isTableViewEnabled);
}

void TWSessionHistoryModel::setupSessionsDictionary()
{
    // Rows come and go at the end, whichever session was added or dropped. Going from 3 rows to 5
    // inserts rows 3 to 4; going from 5 to 3 removes rows 3 to 4. A selection therefore stays with
    // its row number, not with its session.
    const int wanted = int(m_sessions.size());
    const int present = int(m_sessionAdapters.size());
    // Rows are reused: only the difference is inserted or removed, then every row is refilled in the
    // service's order (which also undoes a sort).
    if (wanted > present) {
        beginInsertRows(QModelIndex(), present, wanted - 1);
        for (int i = present; i < wanted; ++i)
            m_sessionAdapters.append(std::make_shared<TWSessionHistoryTableAdapter>());
        endInsertRows();
    } else if (wanted < present) {
        beginRemoveRows(QModelIndex(), wanted, present - 1);
        m_sessionAdapters.remove(wanted, present - wanted);
        endRemoveRows();
    }
    for (int i = 0; i < wanted; ++i) {
        const PastSessionV3Ptr &session = m_sessions.at(i);
        const TWSessionHistoryTableAdapterPtr &row = m_sessionAdapters.at(i);
        if (session == nullptr)
            continue;
        row->setSessionName(session->sessionName());
        row->setType(session->type());
        row->setQuestionCount(session->questionCount());
        // The count of zero is excluded because 0 graded of 0 would otherwise pass as equal: 4 of
        // 4 is graded, 3 of 4 and 0 of 0 are not.
        row->setIsGraded(
            session->questionCount() == session->questionGradedCount() && session->questionCount() != 0);
        if (session->dateAdded())
            row->setDateAdded(*session->dateAdded());
        if (session->endDate())
            row->setEndDate(*session->endDate());
        // The missing end date is what marks a session as running. The row's own end date is left
        // untouched in that case, so code that shows a date has to ask isInProgress first.
        row->setIsInProgress(!session->endDate());
        if (session->identifier())
            row->setIdentifier(*session->identifier());
    }
    // An empty list has no last row: wanted - 1 would be -1 and the index invalid.
    if (wanted > 0)
        emit dataChanged(index(0, 0), index(wanted - 1, ColumnCount - 1));
}

// Despite the name, true locks the panel: both flags go off. False works the export flag out again
// from m_sessions, so an empty list keeps the export off even when the table is unlocked.
void TWSessionHistoryModel::setIsControlsEnabled(bool disabledByDashboard)
{
    m_isControlsEnabled = disabledByDashboard;
    if (disabledByDashboard)
        updateFlags(false, false);
    else
        updateFlags(!m_sessions.isEmpty(), true);
}

// Both flags are set before the one signal, so a listener that reads them together does not see a
// half-made change. The signal is sent even when neither value differs.
void TWSessionHistoryModel::updateFlags(bool exportEnabled, bool tableEnabled)
{
    m_isExportAllButtonEnabled = exportEnabled;
    m_isTableViewEnabled = tableEnabled;
    emit flagsChanged();
}

// Reads m_sessions rather than the rows, so sorting the table does not alter the order of an
// export. A session ended through endSession counts at once, because its end date is set there
// too.
QStringList TWSessionHistoryModel::getClosedSessionIds() const
{
    QStringList ids;
    for (const PastSessionV3Ptr &session : m_sessions)
        if (session != nullptr && session->endDate() && session->identifier())
            ids.append(session->identifier()->description());
    return ids;
}

// Goes by the current row order, so after a sort another running session may be the first. The
// scan is repeated for each tint or background query.
int TWSessionHistoryModel::calculateInProgressRow() const
{
    for (int row = 0; row < m_sessionAdapters.size(); ++row)
        if (m_sessionAdapters.at(row)->isInProgress())
            return row;
    return -1;
}

PastSessionV3Ptr TWSessionHistoryModel::sessionForId(const VantryID &identifier) const
{
    for (const PastSessionV3Ptr &session : m_sessions)
        if (session != nullptr && session->identifier() == identifier)
            return session;
    return nullptr;
}

// Sorting moves the adapters and leaves m_sessions alone, so the row is translated through its
// identifier. An out-of-range row gives null, as does a row whose session is no longer in the
// list.
PastSessionV3Ptr TWSessionHistoryModel::findSessionFromSessionsAdaptersAtIndex(int row) const
{
    if (row < 0 || row >= m_sessionAdapters.size())
        return nullptr;
    return sessionForId(m_sessionAdapters.at(row)->identifier());
}

int TWSessionHistoryModel::rowOfIdentifier(const VantryID &identifier) const
{
    for (int row = 0; row < m_sessionAdapters.size(); ++row)
        if (m_sessionAdapters.at(row)->identifier() == identifier)
            return row;
    return -1;
}

void TWSessionHistoryModel::deleteSession(const PastSessionV3Ptr &session)
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), session != nullptr && session->identifier() && api != nullptr))
        return;
    // The reply looks things up by this copy of the identifier, since rows and sessions may have
    // been moved or replaced by the time it arrives.
    const VantryID identifier = *session->identifier();
    api->deleteSessionWithSessionID(identifier,
        MainQueue::bound(this, [this, session, identifier](const RestResult &, const VantryError &error) {
            if (error) {
                // Nothing is shown: the row stays and the instructor can try again.
                logSessionFailure(error, session, "deleteSessionWithSessionID", __LINE__);
                return;
            }
            // The row is searched for now rather than remembered from the request: a sort or a
            // reload in between may have moved it or taken it away.
            const int row = rowOfIdentifier(identifier);
            if (row >= 0) {
                beginRemoveRows(QModelIndex(), row, row);
                m_sessionAdapters.removeAt(row);
                endRemoveRows();
            }
            // The session has to leave this list too, or getClosedSessionIds would go on offering
            // it for export.
            const auto found = std::find_if(
                m_sessions.begin(), m_sessions.end(), [&identifier](const PastSessionV3Ptr &s) {
                    return s != nullptr && s->identifier() == identifier;
                });
            // Erasing the end iterator is undefined, and a reload may already have dropped the
            // session.
            if (found != m_sessions.end())
                m_sessions.erase(found);
            // Posted after both lists agree. The panel's buttons carry row numbers, so removing
            // row 2 of 5 leaves the old rows 3 and 4 with numbers one too high until the cells are
            // rebuilt.
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kDidDeleteSessionNotification), this);
        }));
}

void TWSessionHistoryModel::endSession(const PastSessionV3Ptr &session)
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloDashboard(), session != nullptr && session->identifier() && api != nullptr))
        return;
    const VantryID identifier = *session->identifier();
    api->endSessionWithSessionId(identifier,
        MainQueue::bound(this, [this, session, identifier](const RestResult &, const VantryError &error) {
            if (error) {
                logSessionFailure(error, session, "endSessionWithSessionId", __LINE__);
                // Unlike a failed deletion, this is shown to the user: when the network is
                // reachable the message names the session, otherwise it says the connection is
                // offline.
                TWWindowControllerBase::showErrorWithMessage(TWReachability::sharedInstance().isReachable()
                        ? localized(kFailedToEndSessionMessage).arg(session->sessionName())
                        : localized(kInternetOfflineMessage));
                return;
            }
            // One local clock reading serves the row and the session, so both show the same end;
            // the next list from the service replaces it.
            const VantryDate now = VantryDate::now();
            const int row = rowOfIdentifier(identifier);
            if (row >= 0) {
                m_sessionAdapters.at(row)->setEndDate(now);
                m_sessionAdapters.at(row)->setIsInProgress(false);
                emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
            }
            // The session is looked up again because a reload may have put a different object with
            // the same identifier in the list. This is done even when no row was found.
            if (const PastSessionV3Ptr found = sessionForId(identifier))
                found->setEndDate(now);
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidEndSessionNotification), this);
        }));
}

// The moment is turned into local time before formatting, so the day shown is the reader's own. In
// the American form, 14:07 on 5 March 2024 reads "Mar. 5, 2024 (2:07 PM)".
QString TWSessionHistoryModel::sessionHistoryDateText(const VantryDate &date)
{
    const TWDateConventions conventions = TWDateFormatter().conventions();
    const QLocale &locale = conventions.locale;
    const QDateTime local = date.toQDateTime().toLocalTime();
    // The fixed pattern is American English: in another language or date format its month's own full stop
    // doubles and the clock is the wrong one (a British reader has a 24-hour clock and the day first), so
    // there the date and the time are each written whole in the desktop's own short form.
    if (TWDateFormatter::writesAmericanDates(conventions))
        return locale.toString(local, QString::fromLatin1(kSessionHistoryDateFormat));
    TWDateFormatter dateOnly;
    dateOnly.setDateStyle(TWDateFormatter::Style::Medium);
    return QStringLiteral("%1 (%2)").arg(
        dateOnly.stringFromDate(local), locale.toString(local.time(), QLocale::ShortFormat));
}

QString TWSessionHistoryModel::gradedMark(bool graded)
{
    // The check mark takes three bytes in UTF-8; read as Latin-1 it would turn into three wrong
    // characters.
    return QString::fromUtf8(graded ? kGradedMark : kNotGradedMark);
}

int TWSessionHistoryModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent, meaning a cell, must report none.
    return parent.isValid() ? 0 : int(m_sessionAdapters.size());
}

int TWSessionHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWSessionHistoryModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before the row is used to reach into m_sessionAdapters.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TWSessionHistoryTableAdapterPtr &row = m_sessionAdapters.at(index.row());
    if (role == InProgressTintRole)
        return index.row() == calculateInProgressRow();
    if (role == Qt::BackgroundRole)
        return index.row() == calculateInProgressRow()
            ? QVariant(TWColor::colorwithHexString(QStringLiteral("eeeeee"), 1.0))
            : QVariant();
    switch (index.column()) {
    case SessionNameColumn:
        if (role == TextRole)
            return row->sessionName();
        if (role == Qt::ToolTipRole)
            return TWLabel::plainToolTip(row->sessionName());
        if (role == Qt::ForegroundRole)
            return row->isInProgress() ? QColor(Qt::black) : TWColor::courseSessionHistorySessionNameColor();
        break;
    case SessionTypeColumn:
        if (role == Qt::DecorationRole) {
            if (row->type() == kQuizzingSessionType)
                return QIcon(QStringLiteral(":/history/QuizBadge.svg"));
            if (row->type() == kPollingSessionType)
                return QIcon(QStringLiteral(":/history/PollBadge.svg"));
        }
        if (role == Qt::ToolTipRole)
            return row->type() == kQuizzingSessionType ? localized("Quiz")
                : row->type() == kPollingSessionType   ? localized("Poll")
                                                       : QString();
        break;
    case GradedColumn:
        if (role == Qt::DisplayRole || role == TextRole)
            return gradedMark(row->isGraded());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        break;
    case QuestionsColumn:
        if (role == Qt::DisplayRole || role == TextRole)
            return QString::number(row->questionCount());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        break;
    case DateColumn:
        // The running test comes first because a running row's end date is not its session's.
        if (role == TextRole)
            return row->isInProgress() ? localized("In progress") : sessionHistoryDateText(row->endDate());
        break;
    default:
        break;
    }
    return {};
}

QVariant TWSessionHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SessionNameColumn:
        return localized("Session");
    case SessionTypeColumn:
        return localized("Type");
    case GradedColumn:
        return localized("Graded");
    case QuestionsColumn:
        return localized("Questions");
    case DateColumn:
        return localized("Date");
    default:
        return {};
    }
}

void TWSessionHistoryModel::sort(int column, Qt::SortOrder order)
{
    // Turns a row into the value its column sorts by. Names are lowered so that "quiz" and "Quiz"
    // rank as equal, and a column without a case of its own sorts by end date.
    const auto key = [column](const TWSessionHistoryTableAdapterPtr &row) -> QVariant {
        switch (column) {
        case SessionNameColumn:
            return row->sessionName().toLower();
        case SessionTypeColumn:
            return qulonglong(row->type());
        case GradedColumn:
            return row->isGraded();
        case QuestionsColumn:
            return qulonglong(row->questionCount());
        default:
            return row->endDate().timeIntervalSince1970();
        }
    };
    // Views save their persistent indexes on this signal, so it has to go out before the rows
    // move.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Keeps the previous order, needed below to find which adapter an old row number stood for.
    QList<TWSessionHistoryTableAdapterPtr> oldOrder = m_sessionAdapters;
    // Rows with equal keys keep their earlier order in both directions, because the comparison is
    // strict either way. Sorting by name and then by type thus leaves the names in order within
    // each type.
    std::stable_sort(m_sessionAdapters.begin(), m_sessionAdapters.end(),
        [&](const TWSessionHistoryTableAdapterPtr &a, const TWSessionHistoryTableAdapterPtr &b) {
            const QVariant left = key(a);
            const QVariant right = key(b);
            const auto compared = QVariant::compare(left, right);
            return order == Qt::AscendingOrder ? compared == QPartialOrdering::Less
                                               : compared == QPartialOrdering::Greater;
        });
    QModelIndexList after;
    // Follows each adapter by its pointer: if the one from row 0 now sits in row 2, an index (0,
    // 1) becomes (2, 1). Selection and current cell stay with their session this way.
    for (const QModelIndex &old : before)
        after.append(index(int(m_sessionAdapters.indexOf(oldOrder.at(old.row()))), old.column()));
    changePersistentIndexList(before, after);
    // Besides refreshing the view, this is the signal on which the panel rebuilds its cell widgets
    // for the new rows.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
