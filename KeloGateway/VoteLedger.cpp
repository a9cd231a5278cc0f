/*
 * Moves votes between the counters of one map entry per session and question, so a vote leaves
 * held or kept under the same lock that counts its answer. Writers create an entry, all zero, on
 * first use, and nothing here erases one. Reads go through one range walk, which counts() uses to
 * add up and take() to hand over what is new.
 */
#include "VoteLedger.h"

VoteLedger &VoteLedger::instance()
{
    static auto *ledger = new VoteLedger;
    return *ledger;
}

void VoteLedger::taken(const std::string &sessionId, const std::string &questionId, long votes)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    m_entries[{ sessionId, questionId }].counts.held += votes;
}

void VoteLedger::kept(const std::string &sessionId, const std::string &questionId, long votes, bool fromHeld)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    Counts &counts = m_entries[{ sessionId, questionId }].counts;
    // A batch queued again at a start was not in held, so subtracting it there would push held
    // below zero.
    if (fromHeld)
        counts.held -= votes;
    counts.kept += votes;
}

void VoteLedger::answered(
    const std::string &sessionId, const std::string &questionId, long votes, Fate fate, bool wasKept)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    Counts &counts = m_entries[{ sessionId, questionId }].counts;
    (wasKept ? counts.kept : counts.held) -= votes;
    switch (fate) {
    // Stored votes have no counter of their own: they only leave held or kept.
    case Fate::Stored:
        break;
    case Fate::NotCounted:
        counts.notCounted += votes;
        m_notCounted += votes;
        break;
    case Fate::MaybeNotCounted:
        counts.maybeNotCounted += votes;
        m_maybeNotCounted += votes;
        break;
    }
}

template <typename Entries, typename Visit>
void VoteLedger::forEachOf(
    Entries &entries, const std::string &sessionId, const std::string *questionId, Visit visit)
{
    // The empty string sorts before any other question id, so the walk starts at the session's
    // first entry. The caller must hold m_mutex.
    for (auto it = entries.lower_bound({ sessionId, std::string() });
         it != entries.end() && it->first.first == sessionId; ++it)
        if (questionId == nullptr || it->first.second == *questionId)
            visit(it->second);
}

VoteLedger::Counts VoteLedger::counts(const std::string &sessionId, const std::string *questionId) const
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    Counts sum;
    forEachOf(m_entries, sessionId, questionId, [&sum](const Entry &entry) {
        sum.held += entry.counts.held;
        sum.kept += entry.counts.kept;
        sum.notCounted += entry.counts.notCounted;
        sum.maybeNotCounted += entry.counts.maybeNotCounted;
    });
    return sum;
}

VoteLedger::Counts VoteLedger::take(const std::string &sessionId, const std::string *questionId)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    Counts untold;
    forEachOf(m_entries, sessionId, questionId, [&untold](Entry &entry) {
        // With 5 not counted and 3 told, this adds 2 and the mark becomes 5; a second call adds 0.
        // The counts themselves stay.
        untold.notCounted += entry.counts.notCounted - entry.toldNotCounted;
        untold.maybeNotCounted += entry.counts.maybeNotCounted - entry.toldMaybeNotCounted;
        entry.toldNotCounted = entry.counts.notCounted;
        entry.toldMaybeNotCounted = entry.counts.maybeNotCounted;
    });
    return untold;
}

long VoteLedger::notCounted() const
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    return m_notCounted;
}

long VoteLedger::maybeNotCounted() const
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    return m_maybeNotCounted;
}
