#include "VoteJournal.h"

#include "GatewayThread.h"
#include "JsonText.h"
#include "KeptBatches.h"

#include "files/SessionFiles.h"
#include "retry/RetryBackoff.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <utility>

namespace {

constexpr const char *kSuffix = ".votejournal";
constexpr const char *kThreadName = "VoteJournalThread";
// How long the journal's thread waits for more votes before it ends (the next vote starts another).
constexpr long kWriterLingerMs = 1000;
// How long the first vote of a sync waits for others to join it: a class voting over a few seconds, with a
// disk that syncs faster than the clickers press, would otherwise cost a sync per vote. A vote is in the file
// as the station hands it over, and synced this long and one sync later.
constexpr long kGatherMs = 50;
// The pauses before the journal's thread tries records that could not be written again: a disk freed, or a
// folder made writable again, takes them in within the cap.
constexpr std::chrono::milliseconds kRewriteFirst { 100 };
constexpr std::chrono::milliseconds kRewriteCap { 2000 };

// What syncs a record written with its sync: fdatasync, or a test's stand-in.
std::atomic<int (*)(int)> g_syncForTests { nullptr };

int syncData(int fd)
{
    int (*sync)(int) = g_syncForTests.load();
    return sync != nullptr ? sync(fd) : ::fdatasync(fd);
}

// Why the calling thread's last write in append() or syncJournal() failed, whether its last append() synced,
// and whether it left a whole record in place unsynced (told written: see append()).
thread_local int tLastError = 0;
thread_local bool tSynced = false;
thread_local bool tUnsynced = false;

VoteJournal::Trouble troubleOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return VoteJournal::Trouble::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return VoteJournal::Trouble::ReadOnly;
    default:
        return VoteJournal::Trouble::Other;
    }
}

// Writes all of text, through short writes and interruptions.
bool writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// All that is left to read of fd; nothing when a read fails.
std::optional<std::string> readAll(int fd)
{
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// A new file's name is on the disk only once its folder is synced.
void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::string recordOf(const std::string &sessionId, const std::string &server, const VoteBatch &batch)
{
    std::string out = "{\"batch\":\"";
    appendJsonString(out, batch.batchId);
    out += "\",\"sessionId\":\"";
    appendJsonString(out, sessionId);
    out += "\",\"server\":\"";
    appendJsonString(out, server);
    out += "\",\"questionId\":\"";
    appendJsonString(out, batch.questionId);
    out += "\",\"votes\":";
    out += std::to_string(batch.votes);
    out += ",\"body\":\"";
    appendJsonString(out, batch.message);
    out += '"';
    if (batch.lastVote != 0) {
        // Its votes: from now on in this batch, and no longer among those to batch.
        out += ",\"of\":\"";
        appendJsonString(out, VoteJournal::prefixOf(batch.batchId));
        out += "\",\"from\":";
        out += std::to_string(batch.firstVote);
        out += ",\"to\":";
        out += std::to_string(batch.lastVote);
    }
    out += "}\n";
    return out;
}

// A vote no batch record holds, as a next start finds it.
struct Unbatched {
    std::string server;
    std::string sessionOther;
    int sessionType = 0;
    std::string questionId;
    unsigned short questionType = 0;
    std::string event;
    int line = 0; // where it is in the file, for the log
};

bool sameBatch(const Unbatched &a, const Unbatched &b)
{
    return a.server == b.server && a.sessionOther == b.sessionOther && a.sessionType == b.sessionType
        && a.questionId == b.questionId && a.questionType == b.questionType;
}

} // namespace

VoteJournal &VoteJournal::instance()
{
    static VoteJournal *journal = new VoteJournal;
    return *journal;
}

void VoteJournal::setFolder(const std::string &folder)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    m_folder = folder;
}

bool VoteJournal::isOn() const
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    return !m_folder.empty();
}

std::string VoteJournal::pathOf(const std::string &sessionId) const
{
    // The name the application reads and removes it by.
    const std::string name = session_files::nameOf(sessionId);
    Poco::FastMutex::ScopedLock lock(m_mutex);
    return m_folder.empty() ? std::string() : m_folder + "/" + name + kSuffix;
}

void VoteJournal::forget(const std::string &sessionId)
{
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        m_forgotten.insert(sessionId);
    }
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    if (const auto taken = m_taken.find(sessionId); taken != m_taken.end()) {
        // The session ended on the service: nothing of it is to be posted again, but nothing goes without a
        // word.
        if (!taken->second.records.empty())
            std::printf(
                "- GATEWAY DEBUG - %zu records of ended session %s that could not be written down are "
                "dropped\n",
                taken->second.records.size(), sessionId.c_str());
        m_taken.erase(taken);
    }
    m_takenChanged.broadcast();
}

void VoteJournal::remember(const std::string &sessionId)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    m_forgotten.erase(sessionId);
}

bool VoteJournal::append(const std::string &sessionId, const std::string &text, bool create, bool sync)
{
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        // Ended: dropped, as written (nothing of it is to be posted again).
        if (m_forgotten.count(sessionId) != 0)
            return true;
    }
    const std::string path = pathOf(sessionId);
    if (path.empty())
        return false;
    bool created = false;
    int fd = -1;
    bool ok = false;
    off_t before = -1;
    off_t after = -1;
    {
        // One writer at a time: two records never interleave. The sync is outside: it waits for the disk,
        // and a sync of another writer meanwhile takes this one's bytes along.
        Poco::FastMutex::ScopedLock lock(m_fileMutex);
        // The file itself: a link or another's file at its name is refused, never written through.
        fd = session_files::openOwn(path.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 && errno == ENOENT && create) {
            fd = session_files::openOwn(path.c_str(), O_WRONLY | O_APPEND | O_CREAT);
            created = fd >= 0;
        }
        // The line feed before it ends a record a power cut may have torn, so that this one is whole. The
        // length before it, to cut back to when the write fails.
        if (fd >= 0) {
            before = ::lseek(fd, 0, SEEK_END);
            ok = writeAll(fd, "\n" + text);
            after = ::lseek(fd, 0, SEEK_CUR);
            // What a short write (a nearly full disk) left is cut off before another writer can append
            // behind it: its records are tried again whole, and a batch that went out meanwhile under another
            // identity must find none of its own records in the file (a whole batch record among a torn
            // pass's would have a next start post its votes under two identities).
            if (!ok && before >= 0) {
                const int error = errno;
                if (::ftruncate(fd, before) != 0)
                    std::printf("- GATEWAY DEBUG - the vote journal %s could not be cut back after a short "
                                "write: %s\n",
                        path.c_str(), std::strerror(errno));
                errno = error;
            }
        }
    }
    if (fd < 0) {
        tLastError = errno;
        // An answer noted for a journal already forgotten has nothing to note.
        if (create) {
            std::printf("- GATEWAY DEBUG - the vote journal %s could not be opened: %s\n", path.c_str(),
                std::strerror(tLastError));
            std::fflush(stdout);
            noteTrouble(sessionId, tLastError);
        }
        return false;
    }
    tSynced = false;
    tUnsynced = false;
    const bool whole = ok;
    if (ok && sync && (ok = syncData(fd) == 0)) {
        ++m_syncs;
        tSynced = true;
    }
    const int error = errno;
    if (!ok && whole) {
        // A failed sync: the record is cut off likewise, but only while its bytes end the file. The sync is
        // outside the writers' lock, and what another writer appended since (a vote as the station hands it
        // over, a record of the journal's thread) is not cut away with it. Left in place, the whole record
        // is told written, for a kill finds it (its batch goes out under its own identity, as a next start
        // would post it), and unsynced (tUnsynced), to be written and synced again: a power cut could lose
        // it.
        Poco::FastMutex::ScopedLock lock(m_fileMutex);
        struct stat now { };
        if (::fstat(fd, &now) == 0 && now.st_size == after) {
            if (::ftruncate(fd, before) != 0)
                std::printf(
                    "- GATEWAY DEBUG - the vote journal %s could not be cut back after a failed sync: %s\n",
                    path.c_str(), std::strerror(errno));
        } else {
            tUnsynced = true;
        }
    }
    ::close(fd);
    if (ok && created)
        syncFolder(path.substr(0, path.rfind('/')));
    if (!ok) {
        tLastError = error;
        std::printf("- GATEWAY DEBUG - the vote journal %s could not be written: %s\n", path.c_str(),
            std::strerror(error));
        std::fflush(stdout);
        noteTrouble(sessionId, error);
    } else {
        m_inTrouble = false;
    }
    return ok || tUnsynced;
}

void VoteJournal::setSyncForTests(int (*sync)(int fd))
{
    g_syncForTests = sync;
}

bool VoteJournal::syncJournal(const std::string &sessionId)
{
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (m_forgotten.count(sessionId) != 0)
            return true;
    }
    const std::string path = pathOf(sessionId);
    const int fd = path.empty() ? -1 : session_files::openOwn(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) {
        if (!path.empty())
            noteTrouble(sessionId, errno);
        return false;
    }
    const bool ok = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        std::printf("- GATEWAY DEBUG - the vote journal %s could not be synced: %s\n", path.c_str(),
            std::strerror(error));
        std::fflush(stdout);
        noteTrouble(sessionId, error);
    } else {
        ++m_syncs;
    }
    return ok;
}

bool VoteJournal::written(
    const std::string &sessionId, const std::string &server, const std::vector<VoteBatch> &batches)
{
    if (batches.empty() || !isOn())
        return false;
    std::string text;
    size_t votes = 0;
    for (const VoteBatch &batch : batches) {
        text += recordOf(sessionId, server, batch);
        votes += batch.votes;
    }
    // One write and one sync for the whole pass: the disk's cost stays per pass, not per vote.
    if (!append(sessionId, text, true, true)) {
        ++m_failedWrites;
        return false;
    }
    // In the file, where a kill leaves it, but not synced: the journal's thread writes and syncs it again (a
    // next start takes a batch recorded twice once).
    if (tUnsynced)
        writeLater(sessionId, server, batches);
    if (tSynced)
        ++m_batchSyncs;
    std::printf("- GATEWAY DEBUG - %zu votes of session %s written down before their post (%zu batches)\n",
        votes, sessionId.c_str(), batches.size());
    std::fflush(stdout);
    return true;
}

std::string VoteJournal::prefixOf(const std::string &batchId)
{
    const size_t dash = batchId.find('-');
    return batchId.substr(0, dash == std::string::npos ? 0 : dash);
}

std::string VoteJournal::rebuiltId(const std::string &prefix, unsigned long from, unsigned long to)
{
    return prefix + "-v" + std::to_string(from) + "-" + std::to_string(to);
}

std::string VoteJournal::voteRecord(const std::string &sessionId, const std::string &server,
    const std::string &sessionOther, int sessionType, const std::string &prefix, unsigned long vote,
    const std::string &questionId, unsigned short questionType, const std::string &event)
{
    std::string out = "{\"vote\":";
    out += std::to_string(vote);
    out += ",\"of\":\"";
    appendJsonString(out, prefix);
    out += "\",\"sessionId\":\"";
    appendJsonString(out, sessionId);
    out += "\",\"server\":\"";
    appendJsonString(out, server);
    out += "\",\"sessionOther\":\"";
    appendJsonString(out, sessionOther);
    out += "\",\"sessionType\":";
    out += std::to_string(sessionType);
    out += ",\"questionId\":\"";
    appendJsonString(out, questionId);
    out += "\",\"questionType\":";
    out += std::to_string(questionType);
    out += ",\"event\":\"";
    appendJsonString(out, event);
    out += "\"}\n";
    return out;
}

void VoteJournal::taken(
    const std::string &sessionId, const std::string &record, const std::string &prefix, unsigned long vote)
{
    // In the file before the station's thread goes on: what is written is in the system's hands, so a kill or
    // the program's own end a moment later keeps it; only the sync, which a power cut needs, waits to be
    // shared with the votes that follow. Written here or not, the journal's thread syncs it (or writes it,
    // when this write failed).
    const bool inFile = append(sessionId, record, true, false);
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    Taken &taken = m_taken[sessionId];
    if (!inFile)
        taken.records.push_back({ record, prefix, vote, vote, {}, {} });
    ++taken.votes;
    ensureWriter();
    m_takenChanged.broadcast();
}

void VoteJournal::ensureWriter()
{
    if (m_writer != nullptr)
        return;
    auto *thread = new GatewayThread(kThreadName);
    VoteHandler::threadStarted();
    try {
        thread->start(*this);
        m_writer = thread;
    } catch (...) {
        delete thread;
        VoteHandler::threadEnded(nullptr);
        throw;
    }
}

void VoteJournal::writeLater(
    const std::string &sessionId, const std::string &server, const std::vector<VoteBatch> &batches)
{
    if (batches.empty() || !isOn())
        return;
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (m_forgotten.count(sessionId) != 0)
            return;
    }
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    Taken &taken = m_taken[sessionId];
    for (const VoteBatch &batch : batches)
        taken.records.push_back({ recordOf(sessionId, server, batch), prefixOf(batch.batchId),
            batch.firstVote, batch.lastVote, batch.batchId, server });
    ensureWriter();
    m_takenChanged.broadcast();
}

void VoteJournal::noteTrouble(const std::string &sessionId, int error)
{
    m_inTrouble = true;
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    if (m_told.count(sessionId) != 0 || m_untold.count(sessionId) != 0)
        return;
    m_untold[sessionId] = troubleOf(error);
    std::printf("- GATEWAY DEBUG - the votes of session %s cannot be written down (%s): they still go to the "
                "service; the journal tries them again\n",
        sessionId.c_str(), std::strerror(error));
    std::fflush(stdout);
}

VoteJournal::Trouble VoteJournal::takeTrouble()
{
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    if (m_untold.empty())
        return Trouble::None;
    const auto first = m_untold.begin();
    const Trouble trouble = first->second;
    m_told.insert(first->first);
    m_untold.erase(first);
    return trouble;
}

bool VoteJournal::waitForVotesWritten(long milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    // Records the thread failed once wait for the disk, not for this.
    const auto untried = [this] {
        return std::any_of(
            m_taken.begin(), m_taken.end(), [](const auto &taken) { return !taken.second.tried; });
    };
    while (untried() || m_writing) {
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count());
        if (left <= 0)
            return false;
        m_takenChanged.tryWait(m_takenMutex, left);
    }
    return true;
}

size_t VoteJournal::waitingRecords()
{
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    while (m_writing)
        m_takenChanged.wait(m_takenMutex);
    size_t records = 0;
    for (const auto &[sessionId, taken] : m_taken)
        records += taken.records.size();
    return records;
}

void VoteJournal::stop()
{
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    m_stopped = true;
    m_takenChanged.broadcast();
}

void VoteJournal::run()
{
    GatewayThread *self = nullptr;
    // While writes fail: the pauses before they are tried again.
    std::optional<RetryBackoff> rewrite;
    for (;;) {
        std::map<std::string, Taken> records;
        bool stopped = false;
        {
            Poco::FastMutex::ScopedLock lock(m_takenMutex);
            m_writing = false;
            m_takenChanged.broadcast();
            const auto until = std::chrono::steady_clock::now()
                + (rewrite ? rewrite->next() : std::chrono::milliseconds(kWriterLingerMs));
            // After a failure the pause is waited out whole: what comes meanwhile is tried with the rest.
            while ((m_taken.empty() || rewrite) && !m_stopped) {
                const long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now())
                                                        .count());
                if (left <= 0)
                    break;
                m_takenChanged.tryWait(m_takenMutex, left);
            }
            if (m_taken.empty()) {
                // Ends (to be joined); the next vote starts another.
                self = std::exchange(m_writer, nullptr);
                break;
            }
            const auto gathered = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGatherMs);
            while (!m_stopped && !rewrite) {
                const long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                    gathered - std::chrono::steady_clock::now())
                                                        .count());
                if (left <= 0)
                    break;
                m_takenChanged.tryWait(m_takenMutex, left);
            }
            // Everything taken meanwhile: one write and one sync for all of it.
            records.swap(m_taken);
            m_writing = true;
            stopped = m_stopped;
        }
        bool failed = false;
        for (auto &[sessionId, taken] : records) {
            // Batch records ahead of the votes they hold (a next start takes a vote out by the ranges of
            // the batch records wherever they are in the file), then the votes, then the answers' notes.
            std::string text;
            for (const Unwritten &record : taken.records)
                if (!record.batchId.empty())
                    text += record.text;
            for (const Unwritten &record : taken.records)
                if (record.batchId.empty() && !record.prefix.empty())
                    text += record.text;
            for (const Unwritten &record : taken.records)
                if (record.batchId.empty() && record.prefix.empty())
                    text += record.text;
            // A record left in the file unsynced is tried again like one that failed.
            if (text.empty() ? syncJournal(sessionId) : append(sessionId, text, true, true) && !tUnsynced) {
                std::printf(
                    "- GATEWAY DEBUG - %zu votes of session %s written down as the station handed them "
                    "over\n",
                    taken.votes, sessionId.c_str());
                continue;
            }
            failed = true;
            ++m_failedRetries;
            if (stopped || !isOn()) {
                // The process ends, or the journal was turned off: the last word on them.
                std::printf(
                    "- GATEWAY DEBUG - %zu votes and %zu records of session %s were never written down "
                    "in the vote journal: a crash before the service stored them loses them\n",
                    taken.votes, taken.records.size(), sessionId.c_str());
                continue;
            }
            {
                Poco::FastMutex::ScopedLock lock(m_mutex);
                if (m_forgotten.count(sessionId) != 0)
                    continue;
            }
            // Kept, to be tried again after a pause, before what came meanwhile.
            Poco::FastMutex::ScopedLock lock(m_takenMutex);
            Taken &again = m_taken[sessionId];
            again.records.insert(again.records.begin(), std::make_move_iterator(taken.records.begin()),
                std::make_move_iterator(taken.records.end()));
            again.votes += taken.votes;
            again.tried = true;
        }
        std::fflush(stdout);
        if (!failed)
            rewrite.reset();
        else if (!rewrite)
            rewrite.emplace(kRewriteFirst, kRewriteCap);
    }
    VoteHandler::threadEnded(self);
}

void VoteJournal::answered(const std::string &sessionId, const VoteBatch &batch)
{
    if (!isOn())
        return;
    std::string text = "{\"answered\":\"";
    appendJsonString(text, batch.batchId);
    text += "\"}\n";
    bool waiting = false;
    {
        // What still waits to be written of the batch: its votes are no longer needed, its record only to
        // take them out of a next start's batches, where some may be in the file already.
        Poco::FastMutex::ScopedLock lock(m_takenMutex);
        // While writes fail, the journal's thread may hold them for a moment: they shrink once it handed
        // them back (a write that goes through meanwhile is not waited for).
        while (m_writing && m_inTrouble.load())
            m_takenChanged.tryWait(m_takenMutex, kWriterLingerMs);
        const auto taken = m_taken.find(sessionId);
        if (taken != m_taken.end() && !taken->second.records.empty()) {
            const std::string prefix = prefixOf(batch.batchId);
            std::vector<Unwritten> &records = taken->second.records;
            records.erase(std::remove_if(records.begin(), records.end(),
                              [&](const Unwritten &record) {
                                  return record.batchId.empty() && !record.prefix.empty()
                                      && record.prefix == prefix && batch.firstVote <= record.from
                                      && record.to <= batch.lastVote;
                              }),
                records.end());
            for (Unwritten &record : records)
                if (record.batchId == batch.batchId) {
                    VoteBatch bare = batch;
                    bare.message.clear();
                    record.text = recordOf(sessionId, record.server, bare);
                    waiting = true;
                }
            if (waiting)
                records.push_back({ text, {}, 0, 0, {}, {} });
        }
    }
    if (waiting || append(sessionId, text, false, false) || tLastError == ENOENT || !isOn())
        return;
    // Not noted: tried again with the rest (a note lost only has the batch posted once more).
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    m_taken[sessionId].records.push_back({ text, {}, 0, 0, {}, {} });
    ensureWriter();
    m_takenChanged.broadcast();
}

std::optional<std::string> VoteJournal::unanswered(const std::string &sessionId) const
{
    const std::string path = pathOf(sessionId);
    if (path.empty())
        return std::nullopt;
    // Read as it is, never through a link: a link or another's file at the name is no journal of the session.
    const int fd = session_files::openOwn(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT)
            return KeptBatches::jsonOf(
                std::vector<KeptBatches::Kept>(), nullptr); // nothing of it written down
        std::printf(
            "- GATEWAY DEBUG - the vote journal %s cannot be read: %s\n", path.c_str(), std::strerror(errno));
        std::fflush(stdout);
        return std::nullopt;
    }
    std::optional<std::string> text = readAll(fd);
    ::close(fd);
    if (!text)
        return std::nullopt;
    std::vector<KeptBatches::Kept> batches;
    std::set<std::string> answeredIds;
    // The votes by handler and number, and the numbers each handler's batch records hold.
    std::map<std::string, std::map<unsigned long, Unbatched>> votes;
    std::map<std::string, std::vector<std::pair<unsigned long, unsigned long>>> batched;
    {
        // Parsed without the journal's lock: a session live in this program meanwhile goes on writing its
        // own.
        std::istringstream file(std::move(*text));
        std::string line;
        int number = 0;
        Poco::JSON::Parser parser;
        while (std::getline(file, line)) {
            ++number;
            if (line.empty())
                continue;
            try {
                parser.reset();
                const Poco::JSON::Object::Ptr record = parser.parse(line).extract<Poco::JSON::Object::Ptr>();
                if (record->has("answered")) {
                    answeredIds.insert(record->getValue<std::string>("answered"));
                    continue;
                }
                if (record->has("vote")) {
                    Unbatched vote;
                    const auto voteNumber = record->getValue<Poco::UInt64>("vote");
                    const std::string of = record->getValue<std::string>("of");
                    vote.server = record->getValue<std::string>("server");
                    vote.sessionOther = record->getValue<std::string>("sessionOther");
                    vote.sessionType = record->getValue<int>("sessionType");
                    vote.questionId = record->getValue<std::string>("questionId");
                    vote.questionType
                        = static_cast<unsigned short>(record->getValue<unsigned>("questionType"));
                    vote.event = record->getValue<std::string>("event");
                    vote.line = number;
                    if (voteNumber == 0 || of.empty())
                        throw Poco::DataFormatException("a vote without its identity");
                    if (record->getValue<std::string>("sessionId") != sessionId) {
                        std::printf(
                            "- GATEWAY DEBUG - the vote journal %s has a vote of another session (line "
                            "%d): skipped\n",
                            path.c_str(), number);
                        continue;
                    }
                    votes[of].emplace(static_cast<unsigned long>(voteNumber), std::move(vote));
                    continue;
                }
                KeptBatches::Kept kept;
                kept.sessionId = record->getValue<std::string>("sessionId");
                kept.server = record->getValue<std::string>("server");
                kept.batch.batchId = record->getValue<std::string>("batch");
                kept.batch.questionId = record->getValue<std::string>("questionId");
                kept.batch.message = record->getValue<std::string>("body");
                const long count = record->getValue<long>("votes");
                if (kept.batch.batchId.empty() || count < 0)
                    throw Poco::DataFormatException("a batch without its identity or votes");
                if (kept.sessionId != sessionId) {
                    // It would be posted under this one's name.
                    std::printf(
                        "- GATEWAY DEBUG - the vote journal %s has a batch of another session (line %d): "
                        "skipped\n",
                        path.c_str(), number);
                    continue;
                }
                kept.batch.votes = static_cast<size_t>(count);
                if (record->has("of"))
                    batched[record->getValue<std::string>("of")].emplace_back(
                        static_cast<unsigned long>(record->getValue<Poco::UInt64>("from")),
                        static_cast<unsigned long>(record->getValue<Poco::UInt64>("to")));
                batches.push_back(std::move(kept));
            } catch (const Poco::Exception &error) {
                // What a power cut tore: it never went out (a batch is posted only once it is whole on the
                // disk), and the records around it stand.
                std::printf("- GATEWAY DEBUG - the vote journal %s has a record that is not whole (line %d): "
                            "skipped (%s)\n",
                    path.c_str(), number, error.displayText().c_str());
            }
        }
    }
    std::fflush(stdout);
    std::vector<KeptBatches::Kept> left;
    std::set<std::string> seen;
    for (KeptBatches::Kept &kept : batches)
        if (answeredIds.count(kept.batch.batchId) == 0 && seen.insert(kept.batch.batchId).second)
            left.push_back(std::move(kept));
    // The votes the vote thread had not put in a batch when the program ended: in batches named after their
    // votes, the same at every start that reads this file.
    Poco::JSON::Parser eventParser;
    for (auto &[of, numbered] : votes) {
        // The batch records' ranges in order, each vote looked up in them once: a journal of many batches
        // costs no more a vote than one of few.
        auto &ranges = batched[of];
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<unsigned long, const Unbatched *>> open;
        auto range = ranges.cbegin();
        for (const auto &[number, vote] : numbered) {
            while (range != ranges.cend() && range->second < number)
                ++range;
            // The ranges may overlap: any that begins at or before the number and ends at or after it holds
            // it.
            const bool inBatch = std::any_of(range,
                std::upper_bound(
                    range, ranges.cend(), number, [](unsigned long n, const auto &r) { return n < r.first; }),
                [number = number](const auto &r) { return r.second >= number; });
            if (inBatch)
                continue;
            // Joined as it is into a batch's body: anything but one JSON object would spoil the whole batch,
            // the other votes in it with it. (Only these are looked into: the votes a batch record holds
            // never are.)
            bool isObject = false;
            try {
                eventParser.reset();
                isObject = eventParser.parse(vote.event).type() == typeid(Poco::JSON::Object::Ptr);
            } catch (const Poco::Exception &) {
            }
            if (!isObject) {
                std::printf("- GATEWAY DEBUG - the vote journal %s has a record that is not whole (line %d): "
                            "skipped (a vote whose event is not a JSON object)\n",
                    path.c_str(), vote.line);
                continue;
            }
            open.emplace_back(number, &vote);
        }
        cutIntoRuns(
            open.size(),
            [&open](size_t first, size_t i) { return sameBatch(*open[i].second, *open[first].second); },
            [&](size_t begin, size_t end) {
                const Unbatched &first = *open[begin].second;
                std::vector<std::string> events;
                for (size_t i = begin; i < end; ++i)
                    events.push_back(open[i].second->event);
                KeptBatches::Kept kept;
                kept.sessionId = sessionId;
                kept.server = first.server;
                kept.batch.batchId = rebuiltId(of, open[begin].first, open[end - 1].first);
                kept.batch.questionId = first.questionId;
                kept.batch.votes = events.size();
                kept.batch.message = VoteHandler::messageOf(sessionId, first.sessionOther, first.sessionType,
                    first.questionId, first.questionType, events);
                if (answeredIds.count(kept.batch.batchId) == 0 && seen.insert(kept.batch.batchId).second)
                    left.push_back(std::move(kept));
            });
    }
    std::fflush(stdout);
    return KeptBatches::jsonOf(left, nullptr);
}
