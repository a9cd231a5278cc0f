/*
 * Keeps the table's rows in two lists, attending and not attending, and joins attendance, polling
 * and quizzing data to them by user id. setupAttendeesAdapters() lays down the attendance rows;
 * addPollingSessionAttendee() and updateQuizzingSessionAttendees() then put a session's students
 * into matching rows or append new ones, and take them off the not attending list while attendance
 * runs. When a session ends, its parts become attendance parts. Lookups go through indexes by user
 * that are built when first needed; the join index holds row positions, so code that moves or
 * inserts attending rows must update it or mark it invalid.
 */
#include "session/attendees/TWAttendeesTableModel.h"

#include "session/TWPollingSessionModel.h"

#include <QHash>

#include <algorithm>

namespace {

// User ids match without regard to case, so "Ab1" and "aB1" are one user. The hash keys below are
// folded or lowered for the same reason.
bool sameUser(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

template <typename Adapter> bool holdsUser(const std::shared_ptr<Adapter> &slot, const QString &userId)
{
    return slot && sameUser(slot->userId(), userId);
}

TWAttendeesTableRow newRow(const TWAttendanceSessionAttendeeAdapterPtr &attendance,
    const TWPollingSessionAttendeeAdapterPtr &polling, const TWQuizzingSessionAttendeeAdapterPtr &quizzing)
{
    return std::make_shared<TWAttendanceSessionAttendeesAdaptersContainer>(attendance, polling, quizzing);
}

// A quizzing row from one participant dictionary of the quizzing session. Its progress value is
// filled too, so that the progress column sorts by what the row shows.
TWQuizzingSessionAttendeeAdapterPtr quizzingRow(const JsonDictPtr &participant)
{
    auto row = TWQuizzingSessionAttendeeAdapter::quizzingSessionAttendeeAdapter();
    if (!participant)
        return row;
    const JsonValue userId = participant->value(QString::fromLatin1(kParticipantUserIdKey));
    // The id may come as a string or as an identifier, which is turned into its text. With
    // neither, the id is empty and the row is not indexed by user later on.
    row->setUserId(userId.isString()
            ? userId.toString()
            : (userId.toIdentifier() ? userId.toIdentifier()->toString() : QString()));
    row->setName(participant->value(QString::fromLatin1(kParticipantNameKey)).toString());
    row->setAnswerCount(participant->value(QString::fromLatin1(kParticipantAnswerCountKey)).toInt64());
    row->setIsQuizSubmitted(participant->value(QString::fromLatin1(kParticipantIsQuizSubmittedKey)).toBool());
    row->setIsClicker(participant->value(QString::fromLatin1(kParticipantIsClickerKey)).toBool());
    JsonDictPtr progress = JsonDict::create();
    progress->insert(QString::fromLatin1(kProgressSubmittedKey), row->isQuizSubmitted());
    progress->insert(QString::fromLatin1(kProgressAnswerCountKey), row->answerCount());
    progress->insert(QString::fromLatin1(kProgressNameKey), row->name());
    row->setProgressInfo(progress);
    return row;
}

// Every row with the session's part gets an attendance part made from it, attending, and loses
// the session's part.
template <typename Part>
void turnIntoAttendanceRows(const TWAttendeesTableRows &rows,
    Part (TWAttendanceSessionAttendeesAdaptersContainer::*part)() const,
    void (TWAttendanceSessionAttendeesAdaptersContainer::*setPart)(const Part &))
{
    for (const TWAttendeesTableRow &row : rows) {
        // The getter returns its own shared pointer, so the part stays alive until the attendance
        // part is built from it. A row without the part is left alone, which makes a second call
        // harmless.
        if (const Part attendee = (*row.*part)()) {
            row->setAttendanceSessionAttendeeAdapter(
                std::make_shared<TWAttendanceSessionAttendeeAdapter>(*attendee));
            (*row.*setPart)(nullptr);
        }
    }
}

} // namespace

TWAttendeesTableModel::TWAttendeesTableModel(TWPollingSessionModel *pollingSessionModel,
    const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, bool isAttendanceSessionActive)
{
    setPollingSessionModel(pollingSessionModel);
    setQuizzingSessionModel(quizzingSessionModel);
    // The attending drawer starts open just when attendance runs; the other starts closed in
    // either case.
    m_isAttendingDrawerCollapsed = !isAttendanceSessionActive;
    m_isNotAttendingDrawerCollapsed = true;
    if (pollingSessionModel || quizzingSessionModel)
        m_isAttendanceSessionActive = isAttendanceSessionActive;
}

void TWAttendeesTableModel::setPollingSessionModel(TWPollingSessionModel *model)
{
    rowsChanged();
    m_pollingSessionModel = model;
    m_isPollingSessionActive = model != nullptr;
}

void TWAttendeesTableModel::setQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model)
{
    m_quizzingSessionModel = model;
    m_isQuizzingSessionActive = model != nullptr;
}

void TWAttendeesTableModel::setIsAttendanceSessionActive(bool active)
{
    m_isAttendanceSessionActive = active;
    // When attendance ends during a session, rows known through attendance alone go, and those
    // with a polling or quizzing part stay: of 30 attending rows, 12 of them in the poll, 12 are
    // left. Without an attached session the list is kept as it is.
    if (active || !isSessionAttached())
        return;
    rowsChanged();
    m_attendingAdapters.removeIf([](const TWAttendeesTableRow &row) {
        return !row->pollingSessionAttendeeAdapter() && !row->quizzingSessionAttendeeAdapter();
    });
}

bool TWAttendeesTableModel::isTableDataSourceAttendingAdapters() const
{
    // While attendance runs, the drawer decides whether the list is shown. Otherwise there is no
    // drawer to ask, and an attached session is enough.
    if (m_isAttendanceSessionActive)
        return !m_isAttendingDrawerCollapsed;
    return isSessionAttached();
}

bool TWAttendeesTableModel::isTableDataSourceNotAttendingAdapters() const
{
    return m_isAttendanceSessionActive && !m_isNotAttendingDrawerCollapsed;
}

TWAttendeesTableRows *TWAttendeesTableModel::shownAdapters()
{
    // Sorting moves rows: the join index, which knows rows by their place, is made again.
    m_joinIndexValid = false;
    // The const overload makes the choice, so both overloads agree. Casting const away is allowed
    // because this overload runs on a non-const model, whose lists are not const either.
    return const_cast<TWAttendeesTableRows *>(std::as_const(*this).shownAdapters());
}

const TWAttendeesTableRows *TWAttendeesTableModel::shownAdapters() const
{
    // The attending list is asked first, so it wins if both drawers are open. With neither list to
    // show the result is null, which callers must expect.
    if (isTableDataSourceAttendingAdapters())
        return &m_attendingAdapters;
    if (isTableDataSourceNotAttendingAdapters())
        return &m_notAttendingAdapters;
    return nullptr;
}

bool TWAttendeesTableModel::isRightColumnHidden() const
{
    if (!isSessionAttached())
        return true;
    // Rows put on the not attending list are made with an attendance part alone, so they have
    // nothing to show under a responded or progress title.
    return !m_isNotAttendingDrawerCollapsed;
}

QString TWAttendeesTableModel::rightColumnTitleString() const
{
    // Polling goes first, so its title is used if both kinds of session are attached.
    if (m_isPollingSessionActive)
        return QString::fromLatin1(kRespondedColumnTitle);
    if (m_isQuizzingSessionActive)
        return QString::fromLatin1(kProgressColumnTitle);
    return QStringLiteral("");
}

void TWAttendeesTableModel::setupAttendeesAdapters(
    const QList<TWAttendanceSessionParticipantV1Ptr> &participants, bool isSettingUpFullState)
{
    rowsChanged();
    // A full state replaces both lists, while a partial one adds to what is there.
    if (isSettingUpFullState) {
        m_attendingAdapters.clear();
        m_notAttendingAdapters.clear();
    }
    for (const TWAttendanceSessionParticipantV1Ptr &participant : participants) {
        if (!participant)
            continue;
        auto adapter = std::make_shared<TWAttendanceSessionAttendeeAdapter>(*participant);
        // A student who now attends must not stay listed as missing as well, so the old row goes
        // before the new one is added to the attending list.
        if (adapter->isAttending() && isSessionAttached() && m_isAttendanceSessionActive)
            removeAttendeeFromNotAttendingListWithUserId(adapter->userId());
        TWAttendeesTableRow row = newRow(adapter, nullptr, nullptr);
        if (adapter->isAttending()) {
            m_joinIndexValid = false;
            m_attendingAdapters.append(std::move(row));
        } else {
            // The row has to be counted before it is moved into the list, because the move leaves
            // this pointer null.
            indexNotAttendingRow(row, 1);
            m_notAttendingAdapters.append(std::move(row));
        }
    }
    // The full state is the attendance's: the attached session's own students, who joined before it came,
    // are in the session all the same and stay listed.
    if (isSettingUpFullState) {
        // These calls join the session's students to the rows just made. If the state has "u1" as
        // PRESENT and the poll has "U1", the result is one row, in which the polling part replaces
        // the attendance part.
        if (m_pollingSessionModel)
            for (const TWPollingSessionAttendeeAdapterPtr &attendee :
                m_pollingSessionModel->activeAttendees())
                addPollingSessionAttendee(attendee);
        if (m_quizzingSessionModel)
            updateQuizzingSessionAttendees();
    }
}

// Gives the place of a user's row in the attending list, or -1. The id must already be
// case-folded, as the keys are. The index is rebuilt on the first lookup after it was marked
// invalid, so a run of joins costs one pass over the rows and not one pass per student.
qsizetype TWAttendeesTableModel::joinRowOfUser(const QString &foldedUserId)
{
    if (!m_joinIndexValid) {
        m_joinRowByUser.clear();
        m_joinRowByUser.reserve(m_attendingAdapters.size());
        // The first row of a user wins.
        const auto index = [this](const auto &slot, qsizetype i) {
            if (!slot)
                return;
            const QString key = slot->userId().toCaseFolded();
            if (!m_joinRowByUser.contains(key))
                m_joinRowByUser.insert(key, i);
        };
        for (qsizetype i = 0; i < m_attendingAdapters.size(); ++i) {
            const TWAttendeesTableRow &row = m_attendingAdapters.at(i);
            // Polling and attendance parts are indexed, quizzing parts are not: a row with a
            // quizzing part alone is not found through this index.
            index(row->pollingSessionAttendeeAdapter(), i);
            index(row->attendanceSessionAttendeeAdapter(), i);
        }
        m_joinIndexValid = true;
    }
    return m_joinRowByUser.value(foldedUserId, -1);
}

void TWAttendeesTableModel::indexNotAttendingRow(const TWAttendeesTableRow &row, int change)
{
    // Counts that are not valid need no upkeep, because the next removal counts the whole list
    // again.
    if (!m_notAttendingIndexValid)
        return;
    if (const TWAttendanceSessionAttendeeAdapterPtr attendance = row->attendanceSessionAttendeeAdapter()) {
        // A user not seen before starts at 0 through operator[]. A count is kept, not a mere mark,
        // because a user may have more than one row.
        int &count = m_notAttendingRowsByUser[attendance->userId().toCaseFolded()];
        count += change;
    }
}

void TWAttendeesTableModel::addPollingSessionAttendee(const TWPollingSessionAttendeeAdapterPtr &attendee)
{
    if (!attendee)
        return;
    // The rows keep their users (a row that takes the attendee held the same user), so the join
    // index stays true; only the marks are copied anew.
    m_respondedMarksInSync = false;
    const QString userId = attendee->userId();
    const QString folded = userId.toCaseFolded();
    const qsizetype found = joinRowOfUser(folded);
    if (found >= 0) {
        const TWAttendeesTableRow &row = m_attendingAdapters.at(found);
        // The row was then found through its attendance part, which the polling part takes the
        // place of.
        if (!holdsUser(row->pollingSessionAttendeeAdapter(), userId))
            row->setAttendanceSessionAttendeeAdapter(nullptr);
        row->setPollingSessionAttendeeAdapter(attendee);
    } else {
        // The lookup above has made the index valid, so it can be extended in place. The size
        // before the append is the new row's position: with 5 rows, the new one is at 5. After the
        // append it would be one too high.
        m_joinRowByUser.insert(folded, m_attendingAdapters.size());
        m_attendingAdapters.append(newRow(nullptr, attendee, nullptr));
    }
    if (m_isAttendanceSessionActive)
        removeAttendeeFromNotAttendingListWithUserId(userId);
}

void TWAttendeesTableModel::removePollingSessionAttendees(
    const QList<TWPollingSessionAttendeeAdapterPtr> &attendees)
{
    rowsChanged();
    for (const TWPollingSessionAttendeeAdapterPtr &attendee : attendees) {
        if (!attendee)
            continue;
        // The whole row goes, with any attendance part in it. Each erase moves the later rows up,
        // so positions noted before the loop would not hold; the row is searched for again each
        // time.
        const auto it = std::find_if(
            m_attendingAdapters.begin(), m_attendingAdapters.end(), [&](const TWAttendeesTableRow &row) {
                return holdsUser(row->pollingSessionAttendeeAdapter(), attendee->userId());
            });
        if (it != m_attendingAdapters.end())
            m_attendingAdapters.erase(it);
    }
}

void TWAttendeesTableModel::updatePollingAttendeesRespondedStatusAfterPollDidStart()
{
    // The session's marks stay; the next responses update brings back every one of them.
    rowsChanged();
    for (const TWAttendeesTableRow &row : std::as_const(m_attendingAdapters)) {
        if (const TWPollingSessionAttendeeAdapterPtr attendee = row->pollingSessionAttendeeAdapter())
            attendee->setIsResponded(false);
    }
}

bool TWAttendeesTableModel::updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate()
{
    if (!m_pollingSessionModel)
        return false;
    // A push marks a few of a large class: only the marks set since the last copy are copied, each
    // to its row found by id, unless the rows changed in between.
    const AttendeeList &responded = m_pollingSessionModel->respondedAttendees();
    // With 3 marks copied and 5 in the list now, entries 3 and 4 are copied. If the list has
    // shrunk to 2, it was begun anew and the count of 3 means nothing, so everything is copied
    // again.
    const bool inSync = m_respondedMarksInSync && m_respondedMarksCopied <= responded.size();
    if (!inSync) {
        // The first row of a user takes the mark, as a search of the rows in order finds it.
        m_pollingAttendeesByUserId.clear();
        for (const TWAttendeesTableRow &row : std::as_const(m_attendingAdapters)) {
            const TWPollingSessionAttendeeAdapterPtr slot = row->pollingSessionAttendeeAdapter();
            const QString key = slot ? slot->userId().toCaseFolded() : QString();
            if (slot && !m_pollingAttendeesByUserId.contains(key))
                m_pollingAttendeesByUserId.insert(key, slot);
        }
    }
    // The full pass goes over all attendees, not just those who responded, so that it can also
    // take back a mark that no longer holds.
    const AttendeeList &marks = inSync ? responded : m_pollingSessionModel->attendees();
    bool changed = false;
    for (qsizetype i = inSync ? m_respondedMarksCopied : 0; i < marks.size(); ++i) {
        const TWPollingSessionAttendeeAdapterPtr &attendee = marks.at(i);
        const TWPollingSessionAttendeeAdapterPtr slot
            = m_pollingAttendeesByUserId.value(attendee->userId().toCaseFolded());
        // Only a real difference counts as a change, so the result tells the caller whether any
        // row now looks different.
        if (slot && slot->isResponded() != attendee->isResponded()) {
            slot->setIsResponded(attendee->isResponded());
            changed = true;
        }
    }
    m_respondedMarksInSync = true;
    m_respondedMarksCopied = responded.size();
    return changed;
}

// Gives each participant's row a newly made quizzing part, or appends a row. Rows whose user is
// missing from the push are not removed, and without a participant list nothing is touched.
void TWAttendeesTableModel::updateQuizzingSessionAttendees()
{
    if (!m_quizzingSessionModel)
        return;
    const JsonListPtr participants = m_quizzingSessionModel->allParticipantsDictionaries();
    if (!participants)
        return;
    rowsChanged();
    // Every push of a quiz brings the whole class: each participant's row is found through an index of
    // the rows by user, made once, not by a search of all rows.
    QHash<QString, qsizetype> firstRowOfUser;
    // The lowest row stays: if a user is noted at row 2, indexing row 7 stores min(7, 2), which is
    // 2. Empty ids are left out, so participants without an id are never joined to one another.
    const auto index = [&firstRowOfUser](const QString &userId, qsizetype row) {
        if (!userId.isEmpty())
            firstRowOfUser.insert(
                userId.toLower(), std::min(row, firstRowOfUser.value(userId.toLower(), row)));
    };
    for (qsizetype i = 0; i < m_attendingAdapters.size(); ++i) {
        const TWAttendeesTableRow &row = m_attendingAdapters.at(i);
        if (const auto &polling = row->pollingSessionAttendeeAdapter())
            index(polling->userId(), i);
        if (const auto &quizzing = row->quizzingSessionAttendeeAdapter())
            index(quizzing->userId(), i);
        if (const auto &attendance = row->attendanceSessionAttendeeAdapter())
            index(attendance->userId(), i);
    }
    const auto holdsAny = [](const TWAttendeesTableRow &row, const QString &userId) {
        return holdsUser(row->pollingSessionAttendeeAdapter(), userId)
            || holdsUser(row->quizzingSessionAttendeeAdapter(), userId)
            || holdsUser(row->attendanceSessionAttendeeAdapter(), userId);
    };
    for (const JsonValue &participant : *participants) {
        const TWQuizzingSessionAttendeeAdapterPtr adapter = quizzingRow(participant.toDictionary());
        const QString userId = adapter->userId();
        qsizetype found = firstRowOfUser.value(userId.toLower(), -1);
        // A row can hold parts of two users. If row 3 has an attendance part of A and a quizzing
        // part of B, A's new part pushes out B's, yet the index still gives 3 for B. Checking the
        // row keeps B's data from landing in A's row.
        if (found >= 0 && !holdsAny(m_attendingAdapters.at(found), userId)) {
            // A row let the user go earlier in this pass: look for the first that holds it now.
            found = -1;
            for (qsizetype i = 0; i < m_attendingAdapters.size() && found < 0; ++i)
                if (holdsAny(m_attendingAdapters.at(i), userId))
                    found = i;
        }
        if (found >= 0) {
            const TWAttendeesTableRow &row = m_attendingAdapters.at(found);
            // The quizzing part takes over from the same user's polling part. An attendance part
            // stays beside it, unlike in addPollingSessionAttendee().
            if (holdsUser(row->pollingSessionAttendeeAdapter(), userId))
                row->setPollingSessionAttendeeAdapter(nullptr);
            row->setQuizzingSessionAttendeeAdapter(adapter);
        } else {
            m_attendingAdapters.append(newRow(nullptr, nullptr, adapter));
            found = m_attendingAdapters.size() - 1;
        }
        // A user listed twice in one push then finds this row again and does not get a second one.
        index(userId, found);
        if (m_isAttendanceSessionActive)
            removeAttendeeFromNotAttendingListWithUserId(userId);
    }
}

void TWAttendeesTableModel::setupAfterPollingSessionDidEnd()
{
    rowsChanged();
    // The rows keep their places and their number; what changes is the part they hold, so the
    // students stay listed as attending after the poll.
    turnIntoAttendanceRows(m_attendingAdapters,
        &TWAttendanceSessionAttendeesAdaptersContainer::pollingSessionAttendeeAdapter,
        &TWAttendanceSessionAttendeesAdaptersContainer::setPollingSessionAttendeeAdapter);
}

void TWAttendeesTableModel::setupAfterQuizzingSessionDidEnd()
{
    rowsChanged();
    // An attendance part already in the row is replaced by the one made from the quizzing part.
    turnIntoAttendanceRows(m_attendingAdapters,
        &TWAttendanceSessionAttendeesAdaptersContainer::quizzingSessionAttendeeAdapter,
        &TWAttendanceSessionAttendeesAdaptersContainer::setQuizzingSessionAttendeeAdapter);
}

void TWAttendeesTableModel::removeAttendeeFromNotAttendingListWithUserId(const QString &userId)
{
    if (!m_notAttendingIndexValid) {
        m_notAttendingRowsByUser.clear();
        // The flag must be set before the loop, since indexNotAttendingRow() does nothing while it
        // is false and the counts would stay empty.
        m_notAttendingIndexValid = true;
        for (const TWAttendeesTableRow &row : std::as_const(m_notAttendingAdapters))
            indexNotAttendingRow(row, 1);
    }
    // Most who join were never missing: no row to look for.
    if (m_notAttendingRowsByUser.value(userId.toCaseFolded()) <= 0)
        return;
    const auto it = std::find_if(
        m_notAttendingAdapters.begin(), m_notAttendingAdapters.end(), [&](const TWAttendeesTableRow &row) {
            return holdsUser(row->attendanceSessionAttendeeAdapter(), userId);
        });
    if (it != m_notAttendingAdapters.end()) {
        // The count goes down while the iterator still points to the row; after the erase it could
        // not be read. One call removes at most one row.
        indexNotAttendingRow(*it, -1);
        m_notAttendingAdapters.erase(it);
    }
}

void TWAttendeesTableModel::cleanupAttendanceSessionAttendees()
{
    // Empties both lists whatever parts the rows hold; the attached sessions stay attached.
    rowsChanged();
    m_attendingAdapters.clear();
    m_notAttendingAdapters.clear();
}

void TWAttendeesTableModel::cleanup()
{
    rowsChanged();
    // The sessions are cleaned up first, because the setters below drop the pointers needed to
    // reach them. The two row lists are not emptied here; cleanupAttendanceSessionAttendees() does
    // that.
    if (m_pollingSessionModel)
        m_pollingSessionModel->cleanup();
    if (m_quizzingSessionModel)
        m_quizzingSessionModel->cleanup();
    setPollingSessionModel(nullptr);
    setQuizzingSessionModel(nullptr);
}
