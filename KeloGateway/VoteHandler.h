#pragma once
// The vote side of one station session: the queue that the station's thread fills, and
// the vote thread "VoteHandlerThread" that empties it pass by pass into JSON batches of at
// most 2000 events, posted to the service (or handed to a ClickerMessageCallback).
//
// Lifetime: made by the session start, which holds one reference; the vote thread holds
// another. shutdown() gives up the session's reference and asks the thread to end after
// its current pass; whichever lets go last deletes the handler. The station must not hold
// the handler (as its event user data) any more when shutdown() is called.

#include "GatewayThread.h"
#include "KeloGateway.h"
#include "ThresholdQueue.h"
#include "VoteLedger.h"
#include "moviraapi.h"

#include <Poco/Mutex.h>
#include <Poco/Runnable.h>
#include <Poco/URI.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The question that a vote belongs to: the one current when the vote arrived.
struct QuestionStamp {
    std::string questionId;
    unsigned short questionType = 0;
};

struct VoteEnqueData {
    MoviraEventData event;
    std::shared_ptr<const QuestionStamp> question;
    unsigned long vote = 0; // its number among the handler's votes, in the order the station handed them over
};

// One message of votes as it goes to the service, with the identity that every post of it carries.
struct VoteBatch {
    std::string batchId;
    std::string message;
    size_t votes = 0;
    std::string questionId; // the question of its votes in the gateway's ledger, "" for none
    // The numbers of its votes among its handler's (their identities in the vote journal); 0 for none.
    unsigned long firstVote = 0;
    unsigned long lastVote = 0;
};

// What became of a batch posted until the service answered it.
struct PostOutcome {
    int status = 0; // the last reply's, 0 for none
    int faults = 0; // replies that may be the batch's own fault (a 5xx other than 502, 503, 504)
    bool setAside = false; // given up after too many of them
    bool maybeStored = false; // a post got no reply at all: the service may have stored the batch

    bool stored() const;
    // Stored, refused, or set aside: nothing is left to post.
    bool answered() const;
};

class VoteHandler : public Poco::Runnable {
public:
    static constexpr std::size_t kThreshold = 2000; // votes that end a wait early
    static constexpr std::size_t kMaxBatch = 2000; // events per message
    static constexpr double kMinWaitFactor = 1.0; // seconds of wait per pass
    static constexpr double kMaxWaitFactor = 4.0;
    static constexpr const char *kThreadName = "VoteHandlerThread";
    static constexpr const char *kPath = "/vantry/v1/clicker/session/process";
    static constexpr const char *kAuthToken = "Q7mTx3RpLk9WcZe";

    VoteHandler(int sessionType, const std::string &sessionId, const std::string &sessionOther,
        const std::string &server, ClickerMessageCallback clickerMessageCallback);

    // Starts the vote thread (once).
    void start();
    // Whether this handler posts the votes of that session, to that server, as a start with these would.
    bool serves(int sessionType, const std::string &sessionId, const std::string &sessionOther,
        const std::string &server, ClickerMessageCallback clickerMessageCallback) const;
    // Asks the thread to end after its current pass and releases the caller's reference;
    // doesn't wait. The caller must not use the handler afterwards.
    void shutdown();

    // The question that votes arriving from now on belong to; a null id keeps the id.
    void setQuestion(const std::string *questionId, unsigned short questionType);
    // On the station's thread: queues the event under the current question.
    void enque(const MoviraEventData &event);
    // Ends the current wait, and the pause before a batch is posted again, so that what is held leaves at
    // once.
    void wake();

    void run() override;

    // Votes taken from the station that the service has not answered yet: queued, or in a
    // pass being posted (each batch counts until it is answered).
    long pendingVotes() const { return m_pending.load(); }
    // Whether a batch waits to be posted again because the service did not answer it.
    bool delayed() const { return m_delayed.load(); }
    // Votes of every session since the gateway loaded that the service did not store: refused (an
    // answer other than 200), set aside after failing again and again, or given up at the session's
    // stop without a post that could have stored them.
    static long votesNotCounted();
    // Votes given up at their session's stop after a post that got no reply: the service may have
    // stored them or not.
    static long votesMaybeNotCounted();
    // Votes of stopped sessions whose last posts still wait for the service's answer: each soon
    // counts as stored, not counted or maybe not counted.
    static long votesFinishing();

    // The instructor left the session with votes the service has not answered: ends the session's
    // posting and hands every vote taken and not answered (queued, in a pass, in a post) to the kept
    // batches, which post them, with the identities they had, until the service answers. Called on
    // the application's thread once the station is closed, before shutdown(). The number of votes handed
    // over.
    long leave();

    // Builds one message from the first min(size, 2000) events, taking them off the list, with
    // the next identity of this handler's batches.
    VoteBatch buildBatch(
        std::deque<MoviraEventData> &events, const std::string &questionId, unsigned short questionType);
    // Posts one batch until the service answers it: a message without a reply, or with a 5xx reply,
    // goes again with the same identity after a pause drawn from the back-off (pause(ms) false ends
    // it), one post each time; after a few posts failed with a 5xx other than 502, 503 and 504 it is
    // set aside. delayed, when given, holds while the batch waits to go again.
    static PostOutcome postUntilAnswered(const Poco::URI &target, const VoteBatch &batch,
        const std::function<bool(int milliseconds)> &pause, std::atomic<bool> *delayed);
    // "host", "host:port" or "[v6]:port" as the address of the vote endpoint (port 80 when none is usable).
    static Poco::URI targetOf(const std::string &server);
    static std::string toJSON(const MoviraEventData &event);
    // A message of the session's events (each as toJSON writes it), as buildBatch writes it.
    static std::string messageOf(const std::string &sessionId, const std::string &sessionOther,
        int sessionType, const std::string &questionId, unsigned short questionType,
        const std::vector<std::string> &events);
    // The question a batch's message (as buildBatch writes it) is for; "" for none.
    static std::string questionIdOf(const std::string &message);

    const Poco::URI &target() const { return m_target; }

    // Waits until every vote thread of the process has ended, and joins them; false after the time-out.
    static bool waitForVoteThreads(long milliseconds);
    // Every thread that posts votes counts itself in, and out as the last thing it does, handing itself
    // over to be joined (by the next wait, session start or clean-up).
    static void threadStarted();
    static void threadEnded(Poco::Thread *self);
    // Joins and deletes the threads that have ended; never waits for one that still runs.
    static void joinEndedThreads();
    // For tests: called on the vote thread between taking a pass and registering it.
    static void setPassTakenHook(void (*hook)());
    // For tests: called on the leaving thread when the leave finds a pass taken and not registered yet,
    // before it waits for it.
    static void setLeaveWaitsForPassHook(void (*hook)());
    // For tests: called on the posting thread with each pause before a batch is posted again, before it
    // is waited, and whether the session's votes are told delayed meanwhile (never for a kept batch).
    static void setRetryPauseHook(void (*hook)(int milliseconds, bool delayed));
    // For tests: the ceiling of the first pause, and the cap, of every batch posted from now on (0: the
    // usual one).
    static void setRetryPauses(long first, long cap);

private:
    ~VoteHandler() override = default;
    void release();
    void initURI(const std::string &server);
    void sendPass(std::vector<VoteEnqueData> &items);
    // On the vote thread: the pass's batch records on the disk before their first post, or left to the
    // journal's thread after a short wait.
    // A batch whose record could not be written goes out under the identity a next start would give its
    // votes (VoteJournal::rebuiltId).
    void writeDown(std::vector<VoteBatch> &batches);
    void nameAsRebuilt(std::vector<VoteBatch> &batches) const;
    // The pass's votes cut into messages: a run of votes of one question, 2000 at most each.
    std::vector<VoteBatch> buildBatches(std::vector<VoteEnqueData> &items);
    // The outcome of one post of the session's own (not handed over).
    void report(const VoteBatch &batch, const PostOutcome &outcome);
    // On the vote thread: a message's votes are no longer pending, and met that fate.
    void settle(const VoteBatch &batch, VoteLedger::Fate fate);
    // Under m_leaveMutex: the batch (of the pass being posted, or still queued) goes to the kept batches.
    void handOver(VoteBatch batch, bool inPass);
    // Takes votes off the pending count (and off the finishing one once the session stopped).
    void unpend(long votes);
    // Waits before posting a refused message again, or less once told to flush (wake()); false when the
    // vote thread is to stop (or the caller is not the vote thread, which never waits).
    bool pauseBeforeRetry(int milliseconds);

    std::shared_ptr<const QuestionStamp> m_question; // under m_mutex
    Poco::FastMutex m_mutex;
    GatewayThread *m_thread = nullptr; // under m_mutex
    const int m_sessionType;
    const std::string m_sessionId;
    const std::string m_sessionOther;
    const std::string m_server;
    const ClickerMessageCallback m_clickerMessageCallback;
    Poco::URI m_target;
    ThresholdQueue<VoteEnqueData> m_queue;
    std::atomic<int> m_references { 1 };
    std::atomic<long> m_pending { 0 };
    Poco::FastMutex m_countMutex; // moves the pending votes to the finishing ones at the stop
    bool m_stopping = false; // under m_countMutex
    std::atomic<bool> m_delayed { false };
    const std::string m_batchPrefix;
    std::atomic<unsigned long> m_batchCount { 0 };
    // Numbers the votes in the order they enter the queue, so that a batch's votes are a run of numbers.
    Poco::FastMutex m_enqueMutex;
    unsigned long m_voteCount = 0; // under m_enqueMutex
    // The batches of the pass being posted that the service has not answered, and whether the
    // instructor left (they and every later vote then belong to the kept batches).
    Poco::FastMutex m_leaveMutex;
    std::vector<VoteBatch> m_unanswered; // under m_leaveMutex
    bool m_left = false; // under m_leaveMutex
    // Votes of the current pass, by question, that went to the kept batches (under m_leaveMutex) and that
    // were answered (on the vote thread).
    std::map<std::string, size_t> m_handedOverInPass;
    std::map<std::string, size_t> m_settledInPass;
    // The running vote thread, read by that thread alone.
    const GatewayThread *m_postingThread = nullptr;
    // Flushes told (wake()), and those the vote thread has met by a post since.
    std::atomic<unsigned> m_flushes { 0 };
    unsigned m_flushesMet = 0; // on the vote thread
};
