#include "VoteJournal.h"

#include "GatewayThread.h"
#include "JsonText.h"
#include "KeptBatches.h"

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
#include <fstream>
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
        const size_t dash = batch.batchId.rfind('-');
        out += ",\"of\":\"";
        appendJsonString(out, batch.batchId.substr(0, dash == std::string::npos ? 0 : dash));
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
    // A session id is a UUID; anything else in it stays out of the file name.
    std::string name = sessionId;
    for (char &c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            c = '_';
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
    m_taken.erase(sessionId);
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
    {
        // One writer at a time: two records never interleave. The sync is outside: it waits for the disk,
        // and a sync of another writer meanwhile takes this one's bytes along.
        Poco::FastMutex::ScopedLock lock(m_fileMutex);
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            created = fd >= 0;
        }
        // The line feed before it ends a record a power cut may have torn, so that this one is whole.
        if (fd >= 0)
            ok = writeAll(fd, "\n" + text);
    }
    if (fd < 0) {
        // An answer noted for a journal already forgotten has nothing to note.
        if (create) {
            std::printf("- GATEWAY DEBUG - the vote journal %s could not be opened: %s\n", path.c_str(),
                std::strerror(errno));
            std::fflush(stdout);
        }
        return false;
    }
    if (ok && sync)
        ok = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (ok && created)
        syncFolder(path.substr(0, path.rfind('/')));
    if (!ok) {
        std::printf("- GATEWAY DEBUG - the vote journal %s could not be written: %s\n", path.c_str(),
            std::strerror(error));
        std::fflush(stdout);
    }
    return ok;
}

bool VoteJournal::syncJournal(const std::string &sessionId)
{
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (m_forgotten.count(sessionId) != 0)
            return true;
    }
    const std::string path = pathOf(sessionId);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        std::printf("- GATEWAY DEBUG - the vote journal %s could not be synced: %s\n", path.c_str(),
            std::strerror(error));
        std::fflush(stdout);
    }
    return ok;
}

bool VoteJournal::written(
    const std::string &sessionId, const std::string &server, const std::vector<VoteBatch> &batches, bool sync)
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
    if (!append(sessionId, text, true, sync)) {
        ++m_failedWrites;
        return false;
    }
    std::printf("- GATEWAY DEBUG - %zu votes of session %s written down before their post (%zu batches)\n",
        votes, sessionId.c_str(), batches.size());
    std::fflush(stdout);
    return true;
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

void VoteJournal::taken(const std::string &sessionId, const std::string &record)
{
    // In the file before the station's thread goes on: what is written is in the system's hands, so a kill or
    // the program's own end a moment later keeps it; only the sync, which a power cut needs, waits to be
    // shared with the votes that follow. Written here or not, the journal's thread syncs it (or writes it,
    // when this write failed).
    const bool inFile = append(sessionId, record, true, false);
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    Taken &taken = m_taken[sessionId];
    if (!inFile)
        taken.records += record;
    ++taken.votes;
    if (m_writer == nullptr) {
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
    m_takenChanged.broadcast();
}

bool VoteJournal::waitForVotesWritten(long milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    Poco::FastMutex::ScopedLock lock(m_takenMutex);
    while (!m_taken.empty() || m_writing) {
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count());
        if (left <= 0)
            return false;
        m_takenChanged.tryWait(m_takenMutex, left);
    }
    return true;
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
    for (;;) {
        std::map<std::string, Taken> records;
        {
            Poco::FastMutex::ScopedLock lock(m_takenMutex);
            m_writing = false;
            m_takenChanged.broadcast();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriterLingerMs);
            while (m_taken.empty() && !m_stopped) {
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
            while (!m_stopped) {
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
        }
        for (const auto &[sessionId, taken] : records)
            if (taken.records.empty() ? syncJournal(sessionId) : append(sessionId, taken.records, true, true))
                std::printf(
                    "- GATEWAY DEBUG - %zu votes of session %s written down as the station handed them "
                    "over\n",
                    taken.votes, sessionId.c_str());
        std::fflush(stdout);
    }
    VoteHandler::threadEnded(self);
}

void VoteJournal::answered(const std::string &sessionId, const std::string &batchId)
{
    if (!isOn())
        return;
    std::string text = "{\"answered\":\"";
    appendJsonString(text, batchId);
    text += "\"}\n";
    append(sessionId, text, false, false);
}

std::optional<std::string> VoteJournal::unanswered(const std::string &sessionId) const
{
    const std::string path = pathOf(sessionId);
    if (path.empty())
        return std::nullopt;
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return KeptBatches::jsonOf(
                std::vector<KeptBatches::Kept>(), nullptr); // nothing of it written down
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    std::vector<KeptBatches::Kept> batches;
    std::set<std::string> answeredIds;
    // The votes by handler and number, and the numbers each handler's batch records hold.
    std::map<std::string, std::map<unsigned long, Unbatched>> votes;
    std::map<std::string, std::vector<std::pair<unsigned long, unsigned long>>> batched;
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
            return std::nullopt;
        std::string line;
        int number = 0;
        while (std::getline(file, line)) {
            ++number;
            if (line.empty())
                continue;
            try {
                Poco::JSON::Parser parser;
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
                    // Joined as it is into a batch's body: anything but one JSON object would spoil the whole
                    // batch, the other votes in it with it.
                    Poco::JSON::Parser eventParser;
                    if (eventParser.parse(vote.event).type() != typeid(Poco::JSON::Object::Ptr))
                        throw Poco::DataFormatException("a vote whose event is not a JSON object");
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
        if (file.bad())
            return std::nullopt;
    }
    std::fflush(stdout);
    std::vector<KeptBatches::Kept> left;
    std::set<std::string> seen;
    for (KeptBatches::Kept &kept : batches)
        if (answeredIds.count(kept.batch.batchId) == 0 && seen.insert(kept.batch.batchId).second)
            left.push_back(std::move(kept));
    // The votes the vote thread had not put in a batch when the program ended: in batches named after their
    // votes, the same at every start that reads this file.
    for (auto &[of, numbered] : votes) {
        const auto &ranges = batched[of];
        std::vector<std::pair<unsigned long, const Unbatched *>> open;
        for (const auto &[number, vote] : numbered)
            if (std::none_of(ranges.begin(), ranges.end(), [number = number](const auto &range) {
                    return range.first <= number && number <= range.second;
                }))
                open.emplace_back(number, &vote);
        for (size_t i = 0; i < open.size();) {
            const Unbatched &first = *open[i].second;
            std::vector<std::string> events;
            const unsigned long from = open[i].first;
            unsigned long to = from;
            for (; i < open.size() && events.size() < VoteHandler::kMaxBatch
                 && sameBatch(*open[i].second, first);
                 ++i) {
                events.push_back(open[i].second->event);
                to = open[i].first;
            }
            KeptBatches::Kept kept;
            kept.sessionId = sessionId;
            kept.server = first.server;
            kept.batch.batchId = of + "-v" + std::to_string(from) + "-" + std::to_string(to);
            kept.batch.questionId = first.questionId;
            kept.batch.votes = events.size();
            kept.batch.message = VoteHandler::messageOf(sessionId, first.sessionOther, first.sessionType,
                first.questionId, first.questionType, events);
            if (answeredIds.count(kept.batch.batchId) == 0 && seen.insert(kept.batch.batchId).second)
                left.push_back(std::move(kept));
        }
    }
    return KeptBatches::jsonOf(left, nullptr);
}
