#include "VoteJournal.h"

#include "JsonText.h"
#include "KeptBatches.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr const char *kSuffix = ".votejournal";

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
    out += "\"}\n";
    return out;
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

bool VoteJournal::append(const std::string &sessionId, const std::string &text, bool create, bool sync)
{
    const std::string path = pathOf(sessionId);
    if (path.empty())
        return false;
    // One writer at a time: two records never interleave.
    Poco::FastMutex::ScopedLock lock(m_mutex);
    bool created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        created = fd >= 0;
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
    // The line feed before it ends a record a power cut may have torn, so that this one is whole.
    bool ok = writeAll(fd, "\n" + text);
    if (ok && sync)
        ok = ::fdatasync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (ok && created)
        syncFolder(m_folder);
    if (!ok) {
        std::printf("- GATEWAY DEBUG - the vote journal %s could not be written: %s\n", path.c_str(),
            std::strerror(error));
        std::fflush(stdout);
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
    if (!append(sessionId, text, true, true))
        return false;
    std::printf("- GATEWAY DEBUG - %zu votes of session %s written down before their post (%zu batches)\n",
        votes, sessionId.c_str(), batches.size());
    std::fflush(stdout);
    return true;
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

std::string VoteJournal::unanswered(const std::string &sessionId) const
{
    const std::string path = pathOf(sessionId);
    std::vector<KeptBatches::Kept> batches;
    std::set<std::string> answeredIds;
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        std::ifstream file(path, std::ios::binary);
        std::string line;
        int number = 0;
        while (!path.empty() && std::getline(file, line)) {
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
                KeptBatches::Kept kept;
                kept.sessionId = record->getValue<std::string>("sessionId");
                kept.server = record->getValue<std::string>("server");
                kept.batch.batchId = record->getValue<std::string>("batch");
                kept.batch.questionId = record->getValue<std::string>("questionId");
                kept.batch.message = record->getValue<std::string>("body");
                const long votes = record->getValue<long>("votes");
                if (kept.batch.batchId.empty() || votes < 0)
                    throw Poco::DataFormatException("a batch without its identity or votes");
                if (kept.sessionId != sessionId) {
                    // It would be posted under this one's name.
                    std::printf(
                        "- GATEWAY DEBUG - the vote journal %s has a batch of another session (line %d): "
                        "skipped\n",
                        path.c_str(), number);
                    continue;
                }
                kept.batch.votes = static_cast<size_t>(votes);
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
    return KeptBatches::jsonOf(left, nullptr);
}
