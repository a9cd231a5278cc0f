#pragma once
// The station's votes written down before they go out, as a database keeps its log: each batch of a session,
// with the identity every post of it carries, is on the disk before its first post, and the service's answer
// to it is noted after. An end of the program the gateway never sees (a kill, a crash, a power cut) leaves
// on the disk every batch the service has not answered; the next start posts them again, and the service
// stores a batch whose identity it has seen once.
//
// One file per session in the folder the application names ("<session id>.votejournal", the name as
// Shared/files/SessionFiles.h gives it on both sides; the application removes it once the session has ended;
// a link or a file not the user's at the name is neither written nor read), of lines
// that are each one JSON record:
//   {"vote": N, "of": PREFIX, "sessionId": ..., "server": ..., "sessionOther": ..., "sessionType": N,
//    "questionId": ..., "questionType": N, "event": TEXT}
//   {"batch": ID, "sessionId": ..., "server": ..., "questionId": ..., "votes": N, "body": TEXT,
//    "of": PREFIX, "from": N, "to": N}
//   {"answered": ID}
// A vote record is each vote the station handed over, written by the station's thread as it hands the vote
// over (the syncs shared on the journal's own thread, many votes to one sync), before the vote thread puts it
// in a batch: an outage during which votes pile up in memory loses none of them to a kill. A batch record
// names the votes it holds ("of" the handler PREFIX, numbers "from" to "to"; a file of before those fields
// holds batch records without them), so one record both writes the batch and takes its votes out of those
// still to batch: a kill between the two cannot leave a vote both in a batch and unbatched. The next start
// posts the votes no batch holds in batches whose identities follow from their votes alone, so a start that
// dies and a next one post the same. Every record is written between two line feeds, so a record torn by a
// power cut spoils only itself.
//
// A journal that cannot be written must not hold the class's votes back: a batch whose record fails goes out
// after a short wait (VoteHandler) under the identity a next start gives its votes (rebuiltId), and the
// journal's thread keeps what failed and tries it again, batch records ahead of the votes they hold, until it
// is on the disk (a failed or short write is cut back, so no torn tail stays); each session's first failure
// is told once (takeTrouble), and what the process ends with unwritten is said on standard output.

#include "VoteHandler.h"

#include <Poco/Condition.h>
#include <Poco/Mutex.h>
#include <Poco/Runnable.h>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class GatewayThread;

class VoteJournal : public Poco::Runnable {
public:
    // The process's one; never destroyed (a vote thread may write after the static destructors ran).
    static VoteJournal &instance();

    // The folder the journals go in ("" writes none). Safe from any thread.
    void setFolder(const std::string &folder);
    bool isOn() const;

    // Before the batches' first post: appended and on the disk (synced) when it returns. False when they
    // could not be written (said on standard output, the file cut back to its length before; the caller names
    // them as rebuiltId does and hands them to writeLater()).
    bool written(
        const std::string &sessionId, const std::string &server, const std::vector<VoteBatch> &batches);
    // Batch records that could not be written when their batches went out all the same: the journal's thread
    // tries them again, with the votes whose writes failed, until they are on the disk, the session is
    // forgotten or the process ends (which says how many were never written).
    void writeLater(
        const std::string &sessionId, const std::string &server, const std::vector<VoteBatch> &batches);
    // On the station's thread: the vote is in the file when it returns; the journal's thread syncs it with
    // every vote taken meanwhile (and writes it, when this write failed, again and again until it can).
    void taken(const std::string &sessionId, const std::string &record, const std::string &prefix,
        unsigned long vote);
    // The handler prefix that a batch's identity begins with ("PREFIX-N" as the vote thread names a batch,
    // "PREFIX-vFROM-TO" as a next start names votes no batch record holds; a prefix holds no '-').
    static std::string prefixOf(const std::string &batchId);
    // The identity a next start gives a run of votes from..to of the handler's that no batch record holds. A
    // batch whose record cannot be written goes out under it, so that a next start which finds its votes and
    // not its record posts them again under the identity the service already has.
    static std::string rebuiltId(const std::string &prefix, unsigned long from, unsigned long to);
    // The one cut of votes in order into batches, for the vote thread and a next start alike: runs of votes
    // that same(first of the run, vote) keeps together, VoteHandler::kMaxBatch at most each. Calls
    // batch(begin, end) for each, in order.
    template <typename Same, typename Batch> static void cutIntoRuns(size_t count, Same same, Batch batch)
    {
        for (size_t i = 0; i < count;) {
            const size_t first = i;
            for (++i; i < count && i - first < VoteHandler::kMaxBatch && same(first, i); ++i) { }
            batch(first, i);
        }
    }
    // The record of a vote numbered vote among those of the handler whose batches' identities begin with
    // prefix; event as VoteHandler::toJSON writes it.
    static std::string voteRecord(const std::string &sessionId, const std::string &server,
        const std::string &sessionOther, int sessionType, const std::string &prefix, unsigned long vote,
        const std::string &questionId, unsigned short questionType, const std::string &event);
    // The session has ended (or is let go for good): records of it that come later (votes still being
    // gathered, the answers of the last posts) are dropped rather than make its file anew, which no next
    // start would read or remove. A start of the same session again writes it down again.
    void forget(const std::string &sessionId);
    void remember(const std::string &sessionId);
    // Waits until every vote taken so far is written and synced (or could not be); false after the time-out.
    bool waitForVotesWritten(long milliseconds);
    // The process ends: the journal's thread writes what it holds and ends without waiting for more.
    void stop();
    void run() override;
    // The service answered the batch (stored, refused or set aside): not posted again by a next start. Not
    // synced: a note lost to a power cut only has the batch posted once more, which the service stores once.
    // Its records still waiting to be written shrink to what takes its votes out of a next start's.
    void answered(const std::string &sessionId, const VoteBatch &batch);
    // Why the journal could not write a session's records, told once a session (Trouble::None when there is
    // nothing new to tell).
    enum class Trouble { None = 0, DiskFull, ReadOnly, Other };
    Trouble takeTrouble();
    // Whether the last write failed and none went through since: a batch then waits no more for its record.
    bool inTrouble() const { return m_inTrouble.load(); }
    // The batches written and not answered, as KeptBatches::json writes them. A record that is not whole
    // (torn by a power cut) is skipped and said on standard output.
    // Then the votes that no batch record holds, in batches (of one question, 2000 votes at most) with
    // identities of their own ("PREFIX-vFIRST-LAST").
    // Nothing when the journal cannot be read (no folder, or a file there that cannot be opened or read): not
    // the same as a session of which no vote was written ("[]").
    std::optional<std::string> unanswered(const std::string &sessionId) const;
    std::string pathOf(const std::string &sessionId) const;
    // How many batch writes and writes of the journal's thread failed so far, how many syncs went to the disk
    // and how many of them were of batch records (for tests).
    int failedWrites() const { return m_failedWrites.load(); }
    // The records waiting for the journal's thread, once it is between two writes (for tests).
    size_t waitingRecords();
    int failedRetries() const { return m_failedRetries.load(); }
    int syncs() const { return m_syncs.load(); }
    // What syncs a record written with its sync (batch records and the journal's thread's rewrites): a
    // test's stand-in for fdatasync, or fdatasync again with none (for tests).
    static void setSyncForTests(int (*sync)(int fd));
    int batchSyncs() const { return m_batchSyncs.load(); }

private:
    VoteJournal() = default;
    // Syncs what the station's thread wrote of the session; false when the file cannot be opened or synced.
    bool syncJournal(const std::string &sessionId);
    bool append(const std::string &sessionId, const std::string &text, bool create, bool sync);

    mutable Poco::FastMutex m_mutex;
    std::string m_folder; // under m_mutex
    std::set<std::string> m_forgotten; // under m_mutex
    // One writer at a time in a file: two records never interleave.
    Poco::FastMutex m_fileMutex;
    // A record the journal's thread is to write: a vote's (of a handler prefix, numbered from = to), a
    // batch's (batchId, its votes from..to of prefix), or an answer's note (text alone).
    struct Unwritten {
        std::string text;
        std::string prefix;
        unsigned long from = 0;
        unsigned long to = 0;
        std::string batchId;
        std::string server; // of a batch's record
    };
    // Vote records not synced yet (written by the station's thread, or not written at all), by session, and
    // the thread that writes them.
    struct Taken {
        std::vector<Unwritten> records; // for the journal's thread to write
        size_t votes = 0; // votes to sync (written or not)
        bool tried = false; // the thread failed them once already: kept until they go through
    };
    void ensureWriter(); // under m_takenMutex
    // A write of the session failed with that error (takes m_takenMutex).
    void noteTrouble(const std::string &sessionId, int error);
    Poco::FastMutex m_takenMutex;
    Poco::Condition m_takenChanged;
    std::map<std::string, Taken> m_taken; // under m_takenMutex
    bool m_writing = false; // under m_takenMutex: records taken off m_taken are being written
    bool m_stopped = false; // under m_takenMutex
    GatewayThread *m_writer = nullptr; // under m_takenMutex
    std::map<std::string, Trouble> m_untold; // under m_takenMutex: sessions whose trouble is not told yet
    std::set<std::string> m_told; // under m_takenMutex
    std::atomic<bool> m_inTrouble { false };
    std::atomic<int> m_failedWrites { 0 };
    std::atomic<int> m_failedRetries { 0 };
    std::atomic<int> m_syncs { 0 };
    std::atomic<int> m_batchSyncs { 0 };
};
