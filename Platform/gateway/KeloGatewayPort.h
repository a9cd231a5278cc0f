/*
 * Implements the gateway port by forwarding to the KeloGateway library, which is opened at the
 * first forwarded call. The class adds no state: the connection flag and its signal stay in
 * GatewayPort, and the library handle is shared by all instances. A missing library shows in the
 * log and in fallback results, not in an error of its own.
 */
#pragma once
// The gateway port over the KeloGateway library.

#include "GatewayPort.h"

class KeloGatewayPort : public GatewayPort {
    Q_OBJECT
public:
    using GatewayPort::GatewayPort;

    bool isGatewayConnected() override;
    // Gives -1 when the gateway is missing; a null instructorRemoteId is kept apart from an empty
    // one.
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
    // Asks for the length first and then for the text, again if it grew in between; empty when the
    // library is missing or answers with a negative length.
    QByteArray keptBatches(const QString &sessionId) override;
    // False when the library is missing or answers with a negative number.
    bool sendKeptBatch(const QString &sessionId, const QString &server, const QString &batchId,
        const QByteArray &body, int votes) override;
    void setVoteJournal(const QString &folder) override;
    // The text arrives through a callback in a single call; nullopt means unread, not empty.
    std::optional<QByteArray> journalBatches(const QString &sessionId) override;
    void forgetVoteJournal(const QString &sessionId) override;
    VoteJournalTrouble takeVoteJournalTrouble() override;
    void quizStart(const QString &quizId, unsigned short numberOfQuestions) override;
    void quizStop() override;
    void quizzingUpdateDisplay() override;
    void setWelcomeMessage(const QString &text) override;
    // Empty when the gateway is missing.
    QString firmwareVersion() override;
    void registerInstructorCallback(InstructorKeyFunction callback) override;
    void pollingUpdateDisplayMultipleChoice(short voteCount, const QString &timeText, short countA,
        short countB, short countC, short countD, short countE) override;
    void pollingUpdateDisplayShortAnswer(
        short voteCount, const QString &timeText, const QString &answerText, short answerCount) override;
    void pollingUpdateDisplayNumeric(
        short voteCount, const QString &timeText, const QString &answerText, short answerCount) override;
    void pollingUpdateDisplayTarget(short voteCount, const QString &timeText) override;
};
