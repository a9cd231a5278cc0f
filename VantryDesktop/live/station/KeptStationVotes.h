#pragma once
// Live sessions the instructor left while the service was away (the reconnect panel's Cancel, "Leave
// Anyway"): the base station's votes that the service had not answered go on to it, and the session (with
// its open question) is ended there once they are through, so that nothing the class pressed is lost and
// nothing stays "In progress". Each left session is written down, with its votes as the gateway keeps them
// (each batch with its identity, which the service stores once), in a file of its own in a private folder:
// a program that quits first sends them at its next start, for the same signed-in user only.

#include "alerts/CurrentInstance.h"
#include "core/VantryError.h"
#include "retry/RetryBackoff.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GatewayPort;
class SessionLocks;
class TWDependencyResolver;

class KeptStationVotes : public QObject, public CurrentInstance<KeptStationVotes> {
    Q_OBJECT
public:
    // What is written down of one left session.
    struct Record {
        QString userId;
        QString sessionId;
        QString questionId; // the question open when it was left; empty for none
        QString server; // where the station's votes went ("host:port")
        // The gateway's kept batches: {"sessionId", "server", "batchId", "votes", "body"}.
        QJsonArray batches;
        // What the instructor knows the session by (its course's name); may be empty.
        QString name = QString();
        // The program ended while the session was live, without ending it (killed, crashed, or quit on a
        // signal with votes the service had not confirmed): not a session the instructor left.
        bool live = false;
    };

    // Ends a session of the user's on the service; done gets the error, none when it ended.
    using EndSession = std::function<void(const QString &sessionId, const QString &userId,
        const std::function<void(const VantryError &)> &done)>;

    static constexpr std::chrono::milliseconds kCheckInterval { 1000 };

    explicit KeptStationVotes(const QString &folder, QObject *parent = nullptr);

    // The application's, in its data folder (current() gives it unless a test put another in place).
    static KeptStationVotes &realInstance();
    // Ends through the signed-in REST service that the resolver holds at the time of the call, while the
    // session's user is the one signed in (else the end fails, and is tried again later).
    static EndSession endingThrough(TWDependencyResolver &resolver);
    // The signed-in user's identifier as text; empty when no one is signed in.
    static QString signedInUserId(const TWDependencyResolver &resolver);

    // The instructor left the session: when the gateway ran a station session for it (whatever the station's
    // plug state now: a station pulled out leaves its votes with the gateway), that session is ended keeping
    // the votes the service has not answered (they go on from the gateway); the session is written down and
    // ended on the service once nothing of it is left to send. Nothing is sent for a session left twice. A
    // record that cannot be written is told to the instructor (from the main loop). Votes the service did
    // not store are told once their batches are through, under the session's name.
    void leave(const EndSession &endSession, const QString &userId, const QString &sessionId,
        const QString &questionId, const QString &server, bool withGatewaySession,
        const QString &name = QString());
    // The gateway writes the station's batches down in this folder before they go out (unless
    // KELO_VOTE_JOURNAL_OFF is set, for the benchmark that measures what that costs). Before any live
    // session.
    void writeStationVotesDown();
    // A live session, written down while it is open (again at each change of its open question), off the main
    // thread: whatever ends the program (a kill, a crash, a power cut), the next start finds it with the
    // station's batches that the gateway wrote down before they went out, sends those the service has not
    // answered, ends the session after them and says so. Nothing is written once the session was closed or
    // left.
    // untilWritten: returns once the record is on the disk (the station is about to take votes for it, which
    // the gateway writes down at once: a kill right after must not leave them with no session to end).
    void opened(const Record &record, bool untilWritten = false);
    // The live session ended on the service: its record and the gateway's written-down batches go (in that
    // order, off the main thread). A session handed to leave() needs no call.
    void closed(const QString &sessionId);
    // Returns once every record write asked for so far is on the disk (the program's end, tests).
    static void finishWrites();

    // Kept votes of left sessions whose record could not be written: they live in this process only.
    int votesHeldInMemoryOnly() const;
    // The program is about to quit: while votes are held in memory only, the instructor is told so and may
    // wait for them (false: do not quit now). True at once when none are.
    bool confirmQuit();
    // After a sign-in: the sessions an earlier run left for this user on this server ("host:port", as the
    // station's votes go there) are taken up again (their votes queued in the gateway again, the session
    // ended after them). A damaged file, or one of another user or server, is left where it is and logged.
    // A session another KELO running now has in hand (live there, or sent and ended there: a second login of
    // the user, a home two machines share) is left to it, and one live there is told; a killed program holds
    // none (SessionLocks).
    // The files are read off the main thread (a live session's journal may hold a hundred thousand votes),
    // each once; the sessions are handed to the gateway and watched from the main loop, then takenUp tells
    // how many. A live session whose journal cannot be read is told to the instructor.
    void resume(const EndSession &endSession, const QString &userId, const QString &server);
    // The program ends on a signal: a live session kept from now on (its votes or its end not confirmed) is
    // told at the next start as one that was live when KELO ended, not as one the instructor left.
    void endingOnSignal() { m_endingOnSignal = true; }
    bool isEndingOnSignal() const { return m_endingOnSignal; }

    // Whose a record is, read from the head of its file alone (not its batches); nothing for a file without
    // that head (written before records had it), or one that cannot be read.
    struct Owner {
        QString userId;
        QString server;
        QString sessionId;
    };
    static std::optional<Owner> ownerOf(const QString &path);

    static QByteArray toBytes(const Record &record);
    // The record in the bytes, or nothing with the reason in error when they are not one.
    static std::optional<Record> fromBytes(const QByteArray &bytes, QString *error = nullptr);
    // The record in the file at path, or nothing with the reason (unreadable, or not one) in error.
    static std::optional<Record> fromFile(const QString &path, QString *error = nullptr);

    QString folder() const { return m_folder; }
    QString pathOf(const QString &sessionId) const;
    QString livePathOf(const QString &sessionId) const;
    // Whether the session waits for its votes or its end.
    bool isWatching(const QString &sessionId) const { return m_watched.contains(sessionId); }
    // The pause before the next try after the session's last failed end (none before one), drawn from the
    // back-off every re-send of the program's follows (RetryBackoff): the instructors who left sessions
    // during one outage do not all ask again together.
    std::optional<std::chrono::milliseconds> retryPause(const QString &sessionId) const
    {
        const auto found = m_watched.constFind(sessionId);
        return found == m_watched.cend() ? std::nullopt : found->retryPause;
    }
    // Whether any left session still waits for its votes or its end.
    bool isWatchingAny() const { return !m_watched.isEmpty(); }
    // Whether a left session still has clicker votes to send before its end (one kept for its end alone has
    // none).
    bool isSendingVotesAny() const
    {
        return std::any_of(m_watched.cbegin(), m_watched.cend(),
            [](const Watched &w) { return !w.record.batches.isEmpty(); });
    }
    // How many left sessions wait for their votes or their end.
    int watchedCount() const { return int(m_watched.size()); }
    // The clicker votes of left sessions still to be sent, as the gateway counts what it keeps for them.
    int votesToSend() const;
    // Whether an end of a left session has been asked of the service and not answered yet.
    bool isEndingAny() const
    {
        return std::any_of(m_watched.cbegin(), m_watched.cend(), [](const Watched &w) { return w.ending; });
    }

    inline static constexpr char kNotWrittenMessage[]
        = "The votes of the session you left could not be saved.";
    // The texts that count votes come for more votes and for one (the ...One text).
    inline static constexpr char kNotWrittenInformative[]
        = "%1 clicker votes are kept in memory only (%2). They are sent when the service answers again, "
          "but only while the application runs: keep it open until then.";
    inline static constexpr char kNotWrittenInformativeOne[]
        = "1 clicker vote is kept in memory only (%1). It is sent when the service answers again, but only "
          "while the application runs: keep it open until then.";
    inline static constexpr char kQuitMessage[] = "%1 clicker votes have not been saved.";
    inline static constexpr char kQuitMessageOne[] = "1 clicker vote has not been saved.";
    inline static constexpr char kQuitInformative[]
        = "They are kept in memory only and are sent when the service answers again. If you quit now, they "
          "are lost.";
    inline static constexpr char kQuitInformativeOne[]
        = "It is kept in memory only and is sent when the service answers again. If you quit now, it is "
          "lost.";
    // Says whose votes were not counted: "They were cast for the session of Biology 101 you left."
    inline static constexpr char kLeftSessionAbout[] = "the session of %1 you left";
    inline static constexpr char kLeftSessionWithoutNameAbout[] = "a session you left";
    // Kept votes of an earlier run that could not be handed to the base station's gateway again.
    inline static constexpr char kNotSentMessage[]
        = "%1 clicker votes of a session you left could not be sent.";
    inline static constexpr char kNotSentMessageOne[]
        = "1 clicker vote of a session you left could not be sent.";
    inline static constexpr char kNotSentInformative[]
        = "They were cast in %1. They stay saved and are sent at the next start; the session stays open on "
          "the service until then.";
    inline static constexpr char kNotSentInformativeOne[]
        = "It was cast in %1. It stays saved and is sent at the next start; the session stays open on the "
          "service until then.";
    // A session an earlier run left open, ended at this start: told, with what became of its kept votes.
    inline static constexpr char kResumedEndedMessage[]
        = "A session left open when KELO last quit has ended.";
    // %1: the session ("the session of Biology 101 you left"); %2: its kept votes.
    inline static constexpr char kResumedEndedInformative[]
        = "The service had not confirmed the end of %1 before KELO quit. Its %2 clicker votes kept then have "
          "been sent to the service, and the session has now been ended there.";
    inline static constexpr char kResumedEndedInformativeOne[]
        = "The service had not confirmed the end of %1 before KELO quit. Its 1 clicker vote kept then has "
          "been sent to the service, and the session has now been ended there.";
    // %1: the session, kept for its end alone (no votes were held).
    inline static constexpr char kResumedEndedWithoutVotesInformative[]
        = "The service had not confirmed the end of %1 before KELO quit. The session has now been ended "
          "there.";
    // A session that was live when the program ended (killed, crashed, the power cut), ended at this start.
    inline static constexpr char kLiveEndedMessage[]
        = "A session that was live when KELO ended has been ended.";
    // %1: the session ("the session of Biology 101"); %2: the votes the service had not confirmed.
    inline static constexpr char kLiveEndedInformative[]
        = "KELO ended while %1 was live. Its %2 clicker votes that the service had not confirmed have been "
          "sent "
          "to the service, and the session has now been ended there.";
    inline static constexpr char kLiveEndedWithoutVotesInformative[]
        = "KELO ended while %1 was live. The session has now been ended there.";
    // A live session of an earlier run whose written-down votes this start cannot read: it stays open.
    // %1: the session ("the session of Biology 101"); %2: the file.
    inline static constexpr char kUnreadableMessage[]
        = "The clicker votes of a session that was live when KELO ended could not be read.";
    inline static constexpr char kUnreadableInformative[]
        = "KELO ended while %1 was live. The votes it saved on this computer could not be read, so they "
          "have not been sent and the session is still open on the service. KELO tries again at each "
          "start; check that it can read %2 (the disk, the file's permissions).";
    inline static constexpr char kLiveSessionAbout[] = "the session of %1";
    inline static constexpr char kLiveSessionWithoutNameAbout[] = "a session";
    // A live session of this user that another KELO runs now, left to it by this one's take-up.
    inline static constexpr char kOpenElsewhereMessage[] = "A session is open in another KELO.";
    // %1: the session ("the session of Biology 101").
    inline static constexpr char kOpenElsewhereInformative[]
        = "KELO on another screen or computer runs %1. This KELO leaves it alone.";
    inline static constexpr char kWaitButton[] = "Wait";
    inline static constexpr char kQuitAnywayButton[] = "Quit Anyway";

signals:
    // The session ended on the service and its file is gone.
    void sessionEnded(const QString &sessionId);
    // A resume() has handed what it found to the gateway: the sessions taken up.
    void takenUp(int sessions);

private:
    // What a resume found off the main thread (KeptStationVotes.cpp).
    struct TakeUp;
    struct Watched {
        Record record;
        EndSession endSession;
        bool ending = false;
        // Taken up from an earlier run's file (resume), with its kept votes then: told when it ends.
        bool resumed = false;
        int keptVotes = 0;
        RetryBackoff backoff;
        std::optional<std::chrono::milliseconds> retryPause;
        std::chrono::steady_clock::time_point notBefore;
    };

    void watch(const Record &record, const EndSession &endSession, bool resumed = false, int keptVotes = 0);
    // Off the main thread: the sessions of earlier runs in folder for this user and server, not watching yet.
    // Those another KELO has in hand are claimed by none (SessionLocks::claim); the rest stay claimed until
    // tookUp has watched what it takes up.
    static std::shared_ptr<TakeUp> takeUp(const QString &folder, const QString &userId, const QString &server,
        const QSet<QString> &watching, GatewayPort &gateway, SessionLocks &locks);
    // On the main thread: what the take-up found goes to the gateway and is watched, or is told.
    void tookUp(const TakeUp &found, const EndSession &endSession);
    void tellUnreadable(const Record &record, const QString &journal);
    // Off the main thread, in the order asked.
    void writeLater(const QString &path, const QByteArray &bytes);
    void removeLater(const QString &path, const QString &forgetJournalOf = QString());
    // A session of an earlier run ended at this start, told to the instructor.
    void tellResumedEnded(const Record &record, int keptVotes);
    void tellLiveEnded(const Record &record, int keptVotes);
    // The live sessions of this user and server that another program holds, told once each.
    void tellOpenElsewhere(const QList<Record> &records);
    void check();
    // Kept votes of an earlier run the gateway did not take, told to the instructor (name: the session's).
    void tellNotSent(int votes, const QString &name);
    // The votes of a left session whose batches are through that the service did not store, told once.
    void tellNotStored(const Record &record);
    void ended(const QString &sessionId, const VantryError &error);
    static bool isRefusedForGood(const VantryError &error);

    const QString m_folder;
    QHash<QString, Watched> m_watched;
    QStringList m_notWritten; // left sessions whose record could not be written
    QSet<QString> m_notLive; // live sessions closed or left: never written down as live again
    QSet<QString> m_toldOpenElsewhere;
    QSet<QString> m_toldUnreadable; // told once a run
    bool m_endingOnSignal = false;
    int m_takeUpsUnderWay = 0; // resume()s whose found sessions are not watched yet
    // Shared with the writes queued off the main thread, which may outlive this object.
    const std::shared_ptr<SessionLocks> m_locks;
    QTimer m_timer;
};
