#pragma once
// The application's only way to the clicker gateway's functions, with the observable flag whether a base
// station is attached.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// Why the gateway could not write a session's votes down on this computer.
enum class VoteJournalTrouble { None, DiskFull, ReadOnly, Other };

struct StationVoteCounts {
    int held = 0;
    int kept = 0;
    int notCounted = 0;
    int maybeNotCounted = 0;
};

class GatewayPort : public QObject {
    Q_OBJECT
    // Observed by key path; holds what the last connection check found.
    Q_PROPERTY(bool IsMoviraGatewayConnected READ isMoviraGatewayConnected WRITE setIsMoviraGatewayConnected
            NOTIFY isMoviraGatewayConnectedChanged)
public:
    // Receives the instructor remote's keys, on the station's thread.
    using InstructorKeyFunction = void (*)(int keyCode);

    explicit GatewayPort(QObject *parent = nullptr);

    // The real gateway unless a test put another port in place (not owned; null restores).
    static GatewayPort &current();
    static void setCurrent(GatewayPort *port);

    bool isMoviraGatewayConnected() const { return m_isMoviraGatewayConnected; }
    void setIsMoviraGatewayConnected(bool connected);

    // Each call goes to the gateway function of the same name. Texts are passed as UTF-8;
    // a null instructorRemoteId passes no remote.
    virtual bool isGatewayConnected() = 0;
    virtual int sessionStart(int sessionType, const QString &sessionId, const QString &courseId,
        const QString &frequency, const QString &server, const QString &instructorRemoteId)
        = 0;
    virtual void sessionStop() = 0;
    virtual void pollStart(const QString &sessionId, const QString &questionId, unsigned short questionType)
        = 0;
    virtual void pollStop() = 0;
    // Votes and answers the station took that the service has not answered yet; whether some wait to be
    // posted again because the service gave no reply, or a 5xx one.
    virtual int pendingVotes() = 0;
    virtual bool votesDelayed() = 0;
    // The gateway's ledger of one session's votes and answers, of one question (questionId; empty for those
    // taken outside a question: a quiz's answers) or of all its questions (none): held (queued or in a post,
    // also after the station's session stopped), kept after a leave and not answered yet, not stored by the
    // service, and maybe not stored (its posts got no answer before the gateway gave them up).
    virtual StationVoteCounts voteCounts(const QString &sessionId, const std::optional<QString> &questionId)
        = 0;
    // The not stored and maybe not stored votes that no earlier call took: each is taken, to be told, once.
    virtual StationVoteCounts takeVotesNotCounted(
        const QString &sessionId, const std::optional<QString> &questionId)
        = 0;
    // A session the instructor leaves before the service answered its votes: the station session ends and
    // those votes are kept and posted until the service answers (how many). The kept votes of a session the
    // service has not answered yet; their batches as the gateway's JSON array; one such batch queued again.
    virtual int sessionLeave() = 0;
    virtual int keptVotes(const QString &sessionId) = 0;
    virtual QByteArray keptBatches(const QString &sessionId) = 0;
    virtual bool sendKeptBatch(const QString &sessionId, const QString &server, const QString &batchId,
        const QByteArray &body, int votes)
        = 0;
    // Every session's batches written down before their first post, in folder (empty: none), as
    // "<session id>.votejournal"; those of a session that the service has not answered (the gateway's JSON
    // array, as keptBatches); nothing when the journal cannot be read (no gateway, no folder, a file that
    // cannot be read), which is not a session without votes ("[]").
    virtual void setVoteJournal(const QString &folder) = 0;
    virtual std::optional<QByteArray> journalBatches(const QString &sessionId) = 0;
    // The session has ended: later records of it are dropped, not written to a file made anew.
    virtual void forgetVoteJournal(const QString &sessionId) = 0;
    // Why the journal could not write a session's votes down (they still go to the service), each session's
    // once; None when there is nothing new to tell.
    virtual VoteJournalTrouble takeVoteJournalTrouble() = 0;
    virtual void quizStart(const QString &quizId, unsigned short numberOfQuestions) = 0;
    virtual void quizStop() = 0;
    virtual void quizzingUpdateDisplay() = 0;
    virtual void setWelcomeMessage(const QString &text) = 0;
    // The text the station's firmware version is written as (at most 127 bytes).
    virtual QString firmwareVersion() = 0;
    virtual void registerInstructorCallback(InstructorKeyFunction callback) = 0;
    virtual void pollingUpdateDisplayMultipleChoice(short voteCount, const QString &timeText, short countA,
        short countB, short countC, short countD, short countE)
        = 0;
    virtual void pollingUpdateDisplayShortAnswer(
        short voteCount, const QString &timeText, const QString &answerText, short answerCount)
        = 0;
    virtual void pollingUpdateDisplayNumeric(
        short voteCount, const QString &timeText, const QString &answerText, short answerCount)
        = 0;
    virtual void pollingUpdateDisplayTarget(short voteCount, const QString &timeText) = 0;

Q_SIGNALS:
    void isMoviraGatewayConnectedChanged(bool connected);

private:
    bool m_isMoviraGatewayConnected = false;
};
