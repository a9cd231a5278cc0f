#pragma once
// The station's votes written down before they go out, as a database keeps its log: each batch of a session,
// with the identity every post of it carries, is on the disk before its first post, and the service's answer
// to it is noted after. An end of the program the gateway never sees (a kill, a crash, a power cut) leaves
// on the disk every batch the service has not answered; the next start posts them again, and the service
// stores a batch whose identity it has seen once.
//
// One file per session in the folder the application names ("<session id>.votejournal", characters other than
// letters, digits and '-' written as '_'; the application removes it once the session has ended), of lines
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

    // On the vote thread, before the batches' first post: appended and on the disk (synced) when it returns.
    // False when they could not be written (said on standard output; the votes still go out).
    // Unsynced (sync false) for batches whose votes are written down elsewhere as well.
    bool written(const std::string &sessionId, const std::string &server,
        const std::vector<VoteBatch> &batches, bool sync = true);
    // On the station's thread: the vote is in the file when it returns; the journal's thread syncs it with
    // every vote taken meanwhile (and writes it, when this write failed).
    void taken(const std::string &sessionId, const std::string &record);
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
    void answered(const std::string &sessionId, const std::string &batchId);
    // The batches written and not answered, as KeptBatches::json writes them. A record that is not whole
    // (torn by a power cut) is skipped and said on standard output.
    // Then the votes that no batch record holds, in batches (of one question, 2000 votes at most) with
    // identities of their own ("PREFIX-vFIRST-LAST").
    // Nothing when the journal cannot be read (no folder, or a file there that cannot be opened or read): not
    // the same as a session of which no vote was written ("[]").
    std::optional<std::string> unanswered(const std::string &sessionId) const;
    std::string pathOf(const std::string &sessionId) const;
    // How many batch writes failed so far (for tests).
    int failedWrites() const { return m_failedWrites.load(); }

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
    // Vote records not written yet, by session, and the thread that writes them.
    Poco::FastMutex m_takenMutex;
    Poco::Condition m_takenChanged;
    struct Taken {
        std::string records;
        size_t votes = 0;
    };
    std::map<std::string, Taken> m_taken; // under m_takenMutex
    bool m_writing = false; // under m_takenMutex: records taken off m_taken are being written
    bool m_stopped = false; // under m_takenMutex
    GatewayThread *m_writer = nullptr; // under m_takenMutex
    std::atomic<int> m_failedWrites { 0 };
};
