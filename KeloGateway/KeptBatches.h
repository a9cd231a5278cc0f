#pragma once
// Vote batches of sessions the instructor left before the service answered them: posted, one after
// the other and each with the identity it first went out with, until the service answers them, for
// as long as the process runs. The service stores a batch whose identity it has seen only once, so
// a batch posted again (at the program's next start, from the application's copy) counts once.

#include "GatewayThread.h"
#include "VoteHandler.h"

#include <Poco/Condition.h>
#include <Poco/Mutex.h>
#include <Poco/Runnable.h>

#include <deque>
#include <string>

class KeptBatches : public Poco::Runnable {
public:
    struct Kept {
        std::string sessionId;
        std::string server; // "host:port", as the session's vote handler had it
        VoteBatch batch;
    };

    // The process's one; never destroyed (a post may outlive the static destructors).
    static KeptBatches &instance();

    // Queues the batch for posting; false (nothing queued) when a batch of that identity is queued already.
    // fromHeld: its votes were held by their session's vote handler (an instructor's leave), not queued
    // again from an earlier run's copy; the ledger moves them from held to kept.
    bool add(Kept kept, bool fromHeld);
    // Votes of the kept batches of that session (null: of all) that the service has not answered yet.
    long votes(const char *sessionId) const;
    // Those batches as a JSON array of {"sessionId", "server", "batchId", "votes", "body"}, the body as a
    // text.
    std::string json(const char *sessionId) const;
    // Such an array of the batches of that session (null: of all) among kept.
    template <typename Batches> static std::string jsonOf(const Batches &kept, const char *sessionId);
    // Ends the posting thread after its current post (the process exits); nothing is posted afterwards.
    void stop();

    void run() override;

private:
    KeptBatches() = default;
    static void appendJson(std::string &out, const Kept &kept);
    bool pause(int milliseconds);

    mutable Poco::FastMutex m_mutex;
    Poco::Condition m_changed;
    std::deque<Kept> m_kept; // under m_mutex; the front one is being posted
    GatewayThread *m_thread = nullptr; // under m_mutex; made by an add when none runs, ends when none is left
    bool m_stopped = false; // under m_mutex
};

template <typename Batches> std::string KeptBatches::jsonOf(const Batches &kept, const char *sessionId)
{
    std::string out = "[";
    for (const Kept &one : kept) {
        if (sessionId != nullptr && one.sessionId != sessionId)
            continue;
        if (out.size() > 1)
            out += ',';
        appendJson(out, one);
    }
    out += ']';
    return out;
}
