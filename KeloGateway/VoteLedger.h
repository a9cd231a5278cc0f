#pragma once
// Where each vote the station took stands, per session and per question: held (queued, or in a post of its
// session, also after the session stopped), kept (handed to the kept batches after the instructor left),
// or answered: stored, not counted, or maybe not counted. The one account every count told to the
// instructor comes from: each vote joins one answer once, and is handed over to be told once.
//
// Its mutex is a leaf: the last lock taken (under the vote handler's or the kept batches' at most), never
// held while another is taken.

#include <Poco/Mutex.h>

#include <map>
#include <string>
#include <utility>

class VoteLedger {
public:
    enum class Fate { Stored, NotCounted, MaybeNotCounted };

    struct Counts {
        long held = 0;
        long kept = 0;
        long notCounted = 0;
        long maybeNotCounted = 0;
    };

    // The process's one; never destroyed (a vote thread may end after the static destructors).
    static VoteLedger &instance();

    // The station took votes of the session's question ("" for none: a quiz's answers).
    void taken(const std::string &sessionId, const std::string &questionId, long votes);
    // Held votes handed to the kept batches (fromHeld), or kept batches queued again at a start (not).
    void kept(const std::string &sessionId, const std::string &questionId, long votes, bool fromHeld);
    // Held (or kept) votes that the service answered, or that were given up.
    void answered(
        const std::string &sessionId, const std::string &questionId, long votes, Fate fate, bool wasKept);

    // The counts of the session's question, or of all its questions for a null questionId.
    Counts counts(const std::string &sessionId, const std::string *questionId) const;
    // The votes of the session's question (or all its questions) not counted and maybe not counted that no
    // earlier call took; they count as told from then on (held and kept are 0).
    Counts take(const std::string &sessionId, const std::string *questionId);
    // Of every session since the gateway loaded.
    long notCounted() const;
    long maybeNotCounted() const;

private:
    VoteLedger() = default;
    struct Entry {
        Counts counts;
        long toldNotCounted = 0;
        long toldMaybeNotCounted = 0;
    };
    using Key = std::pair<std::string, std::string>;
    // Visits the entries of the session's question, or of all its questions for a null questionId.
    template <typename Entries, typename Visit>
    static void forEachOf(
        Entries &entries, const std::string &sessionId, const std::string *questionId, Visit visit);

    mutable Poco::FastMutex m_mutex;
    std::map<Key, Entry> m_entries; // under m_mutex
    long m_notCounted = 0; // under m_mutex
    long m_maybeNotCounted = 0; // under m_mutex
};
