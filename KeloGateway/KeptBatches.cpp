/*
 * Keeps vote batches in a queue and posts them one at a time from a background thread that exists
 * only while there is work. An add queues a batch and starts the thread if none runs; run posts
 * the front batch, reports its fate to the ledger and removes it, until the queue is empty or stop
 * was called. One mutex guards the queue, the thread pointer and the stop flag, and it is released
 * during a post, so adds and counts need not wait for the service.
 */
#include "KeptBatches.h"

#include "JsonPost.h"
#include "JsonText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace {

constexpr const char *kThreadName = "KeptVotesThread";

} // namespace

KeptBatches &KeptBatches::instance()
{
    static KeptBatches *kept = new KeptBatches;
    return *kept;
}

bool KeptBatches::add(Kept kept, bool fromHeld)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    // The batch being posted is still in the queue, so this scan also finds a duplicate of it. A
    // batch with an empty identity is refused as well.
    if (m_stopped || kept.batch.batchId.empty()
        || std::any_of(m_kept.begin(), m_kept.end(),
            [&kept](const Kept &other) { return other.batch.batchId == kept.batch.batchId; })) {
        // Held votes that will not be posted (the process ends, or their batch is posted already): no
        // longer held.
        if (fromHeld)
            VoteLedger::instance().answered(kept.sessionId, kept.batch.questionId,
                static_cast<long>(kept.batch.votes), VoteLedger::Fate::NotCounted, false);
        return false;
    }
    VoteLedger::instance().kept(
        kept.sessionId, kept.batch.questionId, static_cast<long>(kept.batch.votes), fromHeld);
    std::printf("- GATEWAY DEBUG - %zu votes of session %s kept for the service (batch %s)\n",
        kept.batch.votes, kept.sessionId.c_str(), kept.batch.batchId.c_str());
    std::fflush(stdout);
    m_kept.push_back(std::move(kept));
    if (m_thread == nullptr) {
        auto *thread = new GatewayThread(kThreadName);
        // Comes before the start so that the thread's own threadEnded can't run first; a failed
        // start is balanced in the catch below.
        VoteHandler::threadStarted();
        try {
            // The new thread's run blocks on m_mutex until this add returns, so it finds m_thread
            // already set.
            thread->start(*this);
            m_thread = thread;
        } catch (...) {
            delete thread;
            VoteHandler::threadEnded(nullptr);
            throw;
        }
    }
    m_changed.broadcast();
    return true;
}

long KeptBatches::votes(const char *sessionId) const
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    long votes = 0;
    for (const Kept &kept : m_kept)
        if (sessionId == nullptr || kept.sessionId == sessionId)
            votes += static_cast<long>(kept.batch.votes);
    return votes;
}

std::string KeptBatches::json(const char *sessionId) const
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    return jsonOf(m_kept, sessionId);
}

void KeptBatches::appendJson(std::string &out, const Kept &kept)
{
    out += "{\"sessionId\":\"";
    appendJsonString(out, kept.sessionId);
    out += "\",\"server\":\"";
    appendJsonString(out, kept.server);
    out += "\",\"batchId\":\"";
    appendJsonString(out, kept.batch.batchId);
    out += "\",\"votes\":";
    out += std::to_string(kept.batch.votes);
    out += ",\"body\":\"";
    appendJsonString(out, kept.batch.message);
    out += "\"}";
}

void KeptBatches::stop()
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    m_stopped = true;
    // run clears m_thread under this same mutex, so a pointer seen here belongs to a thread still
    // in its loop.
    if (m_thread != nullptr)
        ++m_thread->m_stopRequest;
    m_changed.broadcast();
}

bool KeptBatches::pause(int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    Poco::FastMutex::ScopedLock lock(m_mutex);
    // An add also wakes the wait, so the time left is worked out anew: a pause of 500 ms woken
    // after 200 waits another 300.
    while (!m_stopped) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                  .count();
        if (left <= 0)
            return true;
        m_changed.tryWait(m_mutex, static_cast<long>(left));
    }
    return false;
}

void KeptBatches::run()
{
    GatewayThread *self = nullptr;
    for (;;) {
        Kept next;
        {
            Poco::FastMutex::ScopedLock lock(m_mutex);
            // Nothing left to post, or the process ends: this thread ends (to be joined), and the next add
            // starts another.
            if (m_stopped || m_kept.empty()) {
                // Cleared under the lock that found the queue empty: a later add sees null and
                // starts a thread, so no batch is left without one.
                self = std::exchange(m_thread, nullptr);
                break;
            }
            // A copy: the front stays queued (and counted) until the service has answered it.
            next = m_kept.front();
        }
        const PostOutcome outcome = VoteHandler::postUntilAnswered(
            VoteHandler::targetOf(next.server), next.batch,
            [this](int milliseconds) { return pause(milliseconds); }, nullptr);
        if (!outcome.answered())
            continue; // stopped: the application's copy holds the batch
        Poco::FastMutex::ScopedLock lock(m_mutex);
        // Answered under the lock that counts the kept votes: a reader that sees none kept finds their fate.
        VoteLedger::instance().answered(next.sessionId, next.batch.questionId,
            static_cast<long>(next.batch.votes),
            outcome.stored() ? VoteLedger::Fate::Stored : VoteLedger::Fate::NotCounted, true);
        // Still the batch copied above: add only appends, and only this thread removes.
        m_kept.pop_front();
    }
    releasePostingThread();
    VoteHandler::threadEnded(self);
}
