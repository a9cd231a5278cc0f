#pragma once
// Scriptable gateway port for tests: records each call as one line of text and answers with the values it is
// given.

#include "gateway/GatewayPort.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>

class FakeGatewayPort : public GatewayPort {
    Q_OBJECT
public:
    using GatewayPort::GatewayPort;

    void setGatewayConnected(bool connected) { m_connected = connected; }
    void setSessionStartResult(int result) { m_sessionStartResult = result; }
    void setFirmwareVersion(const QString &version) { m_firmwareVersion = version; }
    // What pendingVotes() and votesDelayed() answer (not recorded as calls: they are polled).
    void setPendingVotes(int votes) { m_pendingVotes = votes; }
    void setVotesDelayed(bool delayed) { m_votesDelayed = delayed; }
    // What the next takeVoteJournalTrouble() answers (once; then None).
    void setVoteJournalTrouble(VoteJournalTrouble trouble) { m_journalTrouble = trouble; }
    // The ledger's counts of a session's question ("" for none) that voteCounts() and takeVotesNotCounted()
    // answer from; what was taken is remembered as the gateway does.
    void setVoteCounts(const QString &sessionId, const QString &questionId, const StationVoteCounts &counts)
    {
        m_ledger[{ sessionId, questionId }].counts = counts;
    }
    // What sessionLeave() keeps (recorded as "sessionLeave"; the pending votes are then none); what
    // keptVotes(session) and keptBatches(session) answer. sendKeptBatch is recorded as "sendKeptBatch
    // <session> <server> <batch id> <votes> <body>".
    void setKeptVotes(const QString &sessionId, int votes) { m_keptVotes[sessionId] = votes; }
    void setKeptBatches(const QString &sessionId, const QByteArray &json) { m_keptBatches[sessionId] = json; }
    // Whether sendKeptBatch takes the batches (false: as a gateway that cannot be loaded answers).
    void setTakesKeptBatches(bool takes) { m_takesKeptBatches = takes; }
    // What journalBatches(session) answers; the folder setVoteJournal named (not recorded as a call).
    // A null json: the journal cannot be read.
    void setJournalBatches(const QString &sessionId, const QByteArray &json)
    {
        m_journalBatches[sessionId] = json;
    }
    // How many times journalBatches() was called, and a function it runs first, on the calling thread (a
    // take-up held there).
    int journalReads() const { return m_journalReads.load(); }
    void setJournalReadHook(std::function<void()> hook) { m_journalReadHook = std::move(hook); }
    QString voteJournal() const { return m_voteJournal; }
    // The sessions forgetVoteJournal named (not recorded as calls).
    QStringList forgottenJournals() const { return m_forgottenJournals; }
    // How many times keptVotes() was asked (polled, so not recorded as calls).
    int keptVotesAsked() const { return m_keptVotesAsked; }
    // Calls the registered instructor callback as the station's thread would.
    void pressInstructorKey(int keyCode) const
    {
        if (m_instructorCallback != nullptr)
            m_instructorCallback(keyCode);
    }

    // "sessionStart 2 S C AB host:80 (null)", "pollStop", ...
    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    bool isGatewayConnected() override;
    int sessionStart(int sessionType, const QString &sessionId, const QString &courseId,
        const QString &frequency, const QString &server, const QString &instructorRemoteId) override;
    void sessionStop() override;
    void pollStart(const QString &sessionId, const QString &questionId, unsigned short questionType) override;
    void pollStop() override;
    int pendingVotes() override;
    bool votesDelayed() override;
    StationVoteCounts voteCounts(const QString &sessionId, const std::optional<QString> &questionId) override;
    StationVoteCounts takeVotesNotCounted(
        const QString &sessionId, const std::optional<QString> &questionId) override;
    int sessionLeave() override;
    int keptVotes(const QString &sessionId) override;
    QByteArray keptBatches(const QString &sessionId) override;
    bool sendKeptBatch(const QString &sessionId, const QString &server, const QString &batchId,
        const QByteArray &body, int votes) override;
    void setVoteJournal(const QString &folder) override;
    std::optional<QByteArray> journalBatches(const QString &sessionId) override;
    void forgetVoteJournal(const QString &sessionId) override;
    VoteJournalTrouble takeVoteJournalTrouble() override { return std::exchange(m_journalTrouble, {}); }
    void quizStart(const QString &quizId, unsigned short numberOfQuestions) override;
    void quizStop() override;
    void quizzingUpdateDisplay() override;
    void setWelcomeMessage(const QString &text) override;
    QString firmwareVersion() override;
    void registerInstructorCallback(InstructorKeyFunction callback) override;
    void pollingUpdateDisplayMultipleChoice(short voteCount, const QString &timeText, short countA,
        short countB, short countC, short countD, short countE) override;
    void pollingUpdateDisplayShortAnswer(
        short voteCount, const QString &timeText, const QString &answerText, short answerCount) override;
    void pollingUpdateDisplayNumeric(
        short voteCount, const QString &timeText, const QString &answerText, short answerCount) override;
    void pollingUpdateDisplayTarget(short voteCount, const QString &timeText) override;

private:
    void record(const QString &name, const QStringList &arguments = {});

    bool m_connected = false;
    int m_pendingVotes = 0;
    bool m_votesDelayed = false;
    VoteJournalTrouble m_journalTrouble = VoteJournalTrouble::None;
    struct LedgerEntry {
        StationVoteCounts counts;
        int toldNotCounted = 0;
        int toldMaybeNotCounted = 0;
    };
    QMap<std::pair<QString, QString>, LedgerEntry> m_ledger;
    QHash<QString, int> m_keptVotes;
    int m_keptVotesAsked = 0;
    QHash<QString, QByteArray> m_keptBatches;
    QHash<QString, QByteArray> m_journalBatches;
    std::atomic<int> m_journalReads { 0 };
    std::function<void()> m_journalReadHook;
    QStringList m_forgottenJournals;
    QString m_voteJournal;
    bool m_takesKeptBatches = true;
    int m_sessionStartResult = 1;
    QString m_firmwareVersion = QStringLiteral("Base Not Connected");
    InstructorKeyFunction m_instructorCallback = nullptr;
    QStringList m_calls;
};
