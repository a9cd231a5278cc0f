/*
 * Stands in for the gateway in tests: commands and some queries are logged as text lines in
 * m_calls, and answers come from values the test set beforehand. The vote queries and the journal
 * methods add no line, though some count or remember their use in members of their own. Vote
 * counts live in one ledger keyed by session and question, which voteCounts() only sums, while
 * takeVotesNotCounted() also marks what it has told.
 */
#include "doubles/FakeGatewayPort.h"

#include <utility>

namespace {

QString number(long long value)
{
    return QString::number(value);
}

// Keeps null apart from empty in the log: an empty string adds no text between its separators.
QString textOrNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

} // namespace

void FakeGatewayPort::record(const QString &name, const QStringList &arguments)
{
    // Arguments are joined without quoting, so pollStart("S", "Q", 2) logs "pollStart S Q 2", and
    // an argument holding spaces looks like several.
    m_calls.append(arguments.isEmpty() ? name : name + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
}

bool FakeGatewayPort::isGatewayConnected()
{
    record(QStringLiteral("isGatewayConnected"));
    return m_connected;
}

int FakeGatewayPort::sessionStart(int sessionType, const QString &sessionId, const QString &courseId,
    const QString &frequency, const QString &server, const QString &instructorRemoteId)
{
    record(QStringLiteral("sessionStart"),
        { number(sessionType), sessionId, courseId, frequency, server, textOrNull(instructorRemoteId) });
    // The scripted result does not depend on the arguments or on m_connected.
    return m_sessionStartResult;
}

void FakeGatewayPort::sessionStop()
{
    record(QStringLiteral("sessionStop"));
}

void FakeGatewayPort::pollStart(
    const QString &sessionId, const QString &questionId, unsigned short questionType)
{
    record(QStringLiteral("pollStart"), { sessionId, questionId, number(questionType) });
}

void FakeGatewayPort::pollStop()
{
    record(QStringLiteral("pollStop"));
}

int FakeGatewayPort::pendingVotes()
{
    return m_pendingVotes;
}

bool FakeGatewayPort::votesDelayed()
{
    return m_votesDelayed;
}

StationVoteCounts FakeGatewayPort::voteCounts(
    const QString &sessionId, const std::optional<QString> &questionId)
{
    StationVoteCounts sum;
    for (auto it = m_ledger.cbegin(); it != m_ledger.cend(); ++it) {
        // Without a questionId all questions of the session match; a given one must match exactly,
        // so "" selects only the entry stored under "".
        if (it.key().first != sessionId || (questionId && it.key().second != *questionId))
            continue;
        sum.held += it->counts.held;
        sum.kept += it->counts.kept;
        sum.notCounted += it->counts.notCounted;
        sum.maybeNotCounted += it->counts.maybeNotCounted;
    }
    return sum;
}

StationVoteCounts FakeGatewayPort::takeVotesNotCounted(
    const QString &sessionId, const std::optional<QString> &questionId)
{
    StationVoteCounts untold;
    for (auto it = m_ledger.begin(); it != m_ledger.end(); ++it) {
        if (it.key().first != sessionId || (questionId && it.key().second != *questionId))
            continue;
        // Only the growth since the last take is added: with 5 not counted and 2 already told this
        // gives 3 and sets the told count to 5, so an unchanged ledger gives 0 next time.
        // setVoteCounts() replaces the counts but leaves the told values, so a count set lower
        // gives a negative difference.
        untold.notCounted += it->counts.notCounted - std::exchange(it->toldNotCounted, it->counts.notCounted);
        untold.maybeNotCounted += it->counts.maybeNotCounted
            - std::exchange(it->toldMaybeNotCounted, it->counts.maybeNotCounted);
    }
    return untold;
}

int FakeGatewayPort::sessionLeave()
{
    record(QStringLiteral("sessionLeave"));
    // Hands over the pending votes once; a second call returns 0 unless the test sets them again.
    // m_keptVotes is not changed.
    return std::exchange(m_pendingVotes, 0);
}

int FakeGatewayPort::keptVotes(const QString &sessionId)
{
    ++m_keptVotesAsked;
    // A session with no scripted value answers 0.
    return m_keptVotes.value(sessionId);
}

QByteArray FakeGatewayPort::keptBatches(const QString &sessionId)
{
    return m_keptBatches.value(sessionId, QByteArrayLiteral("[]"));
}

bool FakeGatewayPort::sendKeptBatch(const QString &sessionId, const QString &server, const QString &batchId,
    const QByteArray &body, int votes)
{
    // The body is logged last, after the vote count, because its text may itself hold spaces.
    record(QStringLiteral("sendKeptBatch"),
        { sessionId, server, batchId, number(votes), QString::fromUtf8(body) });
    return m_takesKeptBatches;
}

void FakeGatewayPort::setVoteJournal(const QString &folder)
{
    m_voteJournal = folder;
}

void FakeGatewayPort::forgetVoteJournal(const QString &sessionId)
{
    m_forgottenJournals.append(sessionId);
}

std::optional<QByteArray> FakeGatewayPort::journalBatches(const QString &sessionId)
{
    // Counted before the hook runs, so a test can see from another thread that a call has arrived
    // while the hook still holds it.
    ++m_journalReads;
    if (m_journalReadHook)
        m_journalReadHook();
    const QByteArray json = m_journalBatches.value(sessionId, QByteArrayLiteral("[]"));
    // A session never scripted gets "[]" from the line above, so only a null array set on purpose
    // reads as a failure; an empty but non-null one is returned as it is.
    if (json.isNull())
        return std::nullopt;
    return json;
}

void FakeGatewayPort::quizStart(const QString &quizId, unsigned short numberOfQuestions)
{
    record(QStringLiteral("quizStart"), { textOrNull(quizId), number(numberOfQuestions) });
}

void FakeGatewayPort::quizStop()
{
    record(QStringLiteral("quizStop"));
}

void FakeGatewayPort::quizzingUpdateDisplay()
{
    record(QStringLiteral("quizzingUpdateDisplay"));
}

void FakeGatewayPort::setWelcomeMessage(const QString &text)
{
    record(QStringLiteral("setWelcomeMessage"), { text });
}

QString FakeGatewayPort::firmwareVersion()
{
    record(QStringLiteral("firmwareVersion"));
    return m_firmwareVersion;
}

void FakeGatewayPort::registerInstructorCallback(InstructorKeyFunction callback)
{
    // Logs only whether a callback was given, since a pointer value would differ between runs.
    record(QStringLiteral("registerInstructorCallback"),
        { callback != nullptr ? QStringLiteral("set") : QStringLiteral("none") });
    // Kept for pressInstructorKey(); registering null makes that do nothing.
    m_instructorCallback = callback;
}

void FakeGatewayPort::pollingUpdateDisplayMultipleChoice(short voteCount, const QString &timeText,
    short countA, short countB, short countC, short countD, short countE)
{
    record(QStringLiteral("pollingUpdateDisplayMultipleChoice"),
        { number(voteCount), timeText, number(countA), number(countB), number(countC), number(countD),
            number(countE) });
}

void FakeGatewayPort::pollingUpdateDisplayShortAnswer(
    short voteCount, const QString &timeText, const QString &answerText, short answerCount)
{
    record(QStringLiteral("pollingUpdateDisplayShortAnswer"),
        { number(voteCount), timeText, answerText, number(answerCount) });
}

void FakeGatewayPort::pollingUpdateDisplayNumeric(
    short voteCount, const QString &timeText, const QString &answerText, short answerCount)
{
    record(QStringLiteral("pollingUpdateDisplayNumeric"),
        { number(voteCount), timeText, answerText, number(answerCount) });
}

void FakeGatewayPort::pollingUpdateDisplayTarget(short voteCount, const QString &timeText)
{
    record(QStringLiteral("pollingUpdateDisplayTarget"), { number(voteCount), timeText });
}
