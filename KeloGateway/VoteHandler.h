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
#include "moviraapi.h"

#include <Poco/Mutex.h>
#include <Poco/Runnable.h>
#include <Poco/URI.h>

#include <atomic>
#include <deque>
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
    // Asks the thread to end after its current pass and releases the caller's reference;
    // doesn't wait. The caller must not use the handler afterwards.
    void shutdown();

    // The question that votes arriving from now on belong to; a null id keeps the id.
    void setQuestion(const std::string *questionId, unsigned short questionType);
    // On the station's thread: queues the event under the current question.
    void enque(const MoviraEventData &event);
    // Ends the current wait so that queued votes leave at once.
    void wake();

    void run() override;

    // Votes taken from the station that the service has not answered yet: queued, or in a
    // pass being posted (each batch counts until it is answered).
    long pendingVotes() const { return m_pending.load(); }
    // Whether a batch waits to be posted again because the service did not answer it.
    bool delayed() const { return m_delayed.load(); }
    // Votes of every session since the gateway loaded that the service did not store: refused (an
    // answer other than 200) or set aside after failing again and again.
    static long votesNotCounted();

    // Builds one message from the first min(size, 2000) events, taking them off the list,
    // and posts it (or hands it to the clicker message callback). On the vote thread, a
    // message without a reply, or with a 5xx reply, goes again with the same identity after
    // a growing pause, until the service answers it or the thread is asked to stop; after a few
    // posts failed with a 5xx other than 502, 503 and 504 it is set aside (logged whole); any
    // other reply than 200 drops it.
    void server_SendClickerMessages(
        std::deque<MoviraEventData> &events, const std::string &questionId, unsigned short questionType);
    static std::string toJSON(const MoviraEventData &event);

    const Poco::URI &target() const { return m_target; }

    // Waits until every vote thread of the process has ended; false after the time-out.
    static bool waitForVoteThreads(long milliseconds);

private:
    ~VoteHandler() override = default;
    void release();
    void initURI(const std::string &server);
    void sendPass(std::vector<VoteEnqueData> &items);
    // On the vote thread: a message's votes are no longer pending; unless settled (stored, or lost
    // with their stopped session), they count as not stored.
    void settle(size_t votes, bool settled);
    // Waits before posting a refused message again; false when the vote thread is to stop
    // (or the caller is not the vote thread, which never waits).
    bool pauseBeforeRetry(int milliseconds) const;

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
    std::atomic<bool> m_delayed { false };
    const std::string m_batchPrefix;
    unsigned long m_batchCount = 0; // on the vote thread
    size_t m_settledInPass = 0; // on the vote thread: votes of the current pass already answered
    // The running vote thread, read by that thread alone.
    const GatewayThread *m_postingThread = nullptr;
};
