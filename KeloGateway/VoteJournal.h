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
//   {"batch": ID, "sessionId": ..., "server": ..., "questionId": ..., "votes": N, "body": TEXT}
//   {"answered": ID}
// Every record is written between two line feeds, so a record torn by a power cut spoils only itself.

#include "VoteHandler.h"

#include <Poco/Mutex.h>

#include <string>
#include <vector>

class VoteJournal {
public:
    // The process's one; never destroyed (a vote thread may write after the static destructors ran).
    static VoteJournal &instance();

    // The folder the journals go in ("" writes none). Safe from any thread.
    void setFolder(const std::string &folder);
    bool isOn() const;

    // On the vote thread, before the batches' first post: appended and on the disk (synced) when it returns.
    // False when they could not be written (said on standard output; the votes still go out).
    bool written(
        const std::string &sessionId, const std::string &server, const std::vector<VoteBatch> &batches);
    // The service answered the batch (stored, refused or set aside): not posted again by a next start. Not
    // synced: a note lost to a power cut only has the batch posted once more, which the service stores once.
    void answered(const std::string &sessionId, const std::string &batchId);
    // The batches written and not answered, as KeptBatches::json writes them. A record that is not whole
    // (torn by a power cut) is skipped and said on standard output.
    std::string unanswered(const std::string &sessionId) const;
    std::string pathOf(const std::string &sessionId) const;

private:
    VoteJournal() = default;
    bool append(const std::string &sessionId, const std::string &text, bool create, bool sync);

    mutable Poco::FastMutex m_mutex;
    std::string m_folder; // under m_mutex
};
