#include "VoteHandler.h"

#include "JsonPost.h"
#include "JsonText.h"
#include "KeptBatches.h"
#include "VoteJournal.h"

#include "retry/RetryBackoff.h"

#include <Poco/Condition.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

namespace {

// No reply at all, a fault of the service (5xx), or a service (or a proxy before it) that timed the
// request out (408) or asks for fewer requests (429): the service has not answered the batch.
bool isUnanswered(int status)
{
    return status == 0 || status == 408 || status == 429 || status >= 500;
}

// A service that is down, overloaded or behind a gateway that lost it (502, 503, 504) takes the batch
// once it is back; any other 5xx may be this batch's own fault, which no number of posts mends.
bool isFaultOfTheBatch(int status)
{
    return status >= 500 && status != 502 && status != 503 && status != 504;
}

// Votes of stopped sessions still in their last posts.
std::atomic<long> g_votesFinishing { 0 };
std::atomic<void (*)()> g_passTakenHook { nullptr };
std::atomic<void (*)()> g_leaveWaitsForPassHook { nullptr };
std::atomic<void (*)(int, bool)> g_retryPauseHook { nullptr };
std::atomic<long> g_firstRetryPauseForTests { 0 };
std::atomic<long> g_retryPauseCapForTests { 0 };

// An identity for this handler's batches that no other session, process or machine repeats.
std::string randomBatchPrefix()
{
    std::random_device device;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
    return text;
}

// Posting again a message the service has not answered: the pauses back off as every other
// re-send of the program's does (RetryBackoff: doubling to a cap, each drawn at random from the
// upper half of its ceiling, so that the stations of every hall that lost the service do not come
// back together), and are watched in slices for the thread's stop request.
constexpr int kOk = 200;
constexpr long kRetrySliceMs = 50;
// Posts of one batch that a fault of the batch may answer before the batch is set aside: the votes
// behind it must not wait for the whole session.
constexpr int kMostFaultsOfABatch = 4;
// How long a batch waits for its record to be written when the journal fails it, and the first pause before
// the write is tried again within that wait.
constexpr long kJournalWaitMs = 1000;
constexpr long kJournalPauseMs = 50;

// The ceiling of the first pause: the back-off's own, or the milliseconds in
// KELO_GATEWAY_RETRY_FIRST_MS (read once; tests shorten it).
std::chrono::milliseconds firstRetryPause()
{
    if (const long set = g_firstRetryPauseForTests.load(); set > 0)
        return std::chrono::milliseconds(set);
    static const std::chrono::milliseconds first = [] {
        const char *text = std::getenv("KELO_GATEWAY_RETRY_FIRST_MS");
        char *end = nullptr;
        const long value = text != nullptr ? std::strtol(text, &end, 10) : 0;
        return text != nullptr && end != text && *end == '\0' && value > 0 ? std::chrono::milliseconds(value)
                                                                           : RetryBackoff::kFirst;
    }();
    return first;
}

// The back-off's cap, which a wait the service asks for (Retry-After) does not pass either.
std::chrono::milliseconds retryPauseCap()
{
    const long set = g_retryPauseCapForTests.load();
    return set > 0 ? std::chrono::milliseconds(set) : RetryBackoff::kCap;
}

// Every vote thread of the process, so that the process can let them end before exit.
struct VoteThreads {
    Poco::FastMutex mutex;
    Poco::Condition ended;
    int running = 0;
    std::vector<Poco::Thread *> finished; // ended, not joined yet
};

VoteThreads &voteThreads()
{
    // Never destroyed: a vote thread may end after the static destructors ran.
    static VoteThreads *threads = new VoteThreads;
    return *threads;
}

} // namespace

void VoteHandler::threadStarted()
{
    Poco::FastMutex::ScopedLock lock(voteThreads().mutex);
    ++voteThreads().running;
}

void VoteHandler::threadEnded(Poco::Thread *self)
{
    Poco::FastMutex::ScopedLock lock(voteThreads().mutex);
    if (self != nullptr)
        voteThreads().finished.push_back(self);
    --voteThreads().running;
    voteThreads().ended.broadcast();
}

void VoteHandler::joinEndedThreads()
{
    std::vector<Poco::Thread *> finished;
    {
        Poco::FastMutex::ScopedLock lock(voteThreads().mutex);
        finished.swap(voteThreads().finished);
    }
    // Each has counted itself out as the last thing it does: the joins are short.
    for (Poco::Thread *thread : finished) {
        thread->join();
        // Every gateway thread is made as a GatewayThread, and Poco's thread has no virtual destructor.
        delete static_cast<GatewayThread *>(thread);
    }
}

void VoteHandler::setPassTakenHook(void (*hook)())
{
    g_passTakenHook = hook;
}

void VoteHandler::setLeaveWaitsForPassHook(void (*hook)())
{
    g_leaveWaitsForPassHook = hook;
}

void VoteHandler::setRetryPauseHook(void (*hook)(int milliseconds, bool delayed))
{
    g_retryPauseHook = hook;
}

void VoteHandler::setRetryPauses(long first, long cap)
{
    g_firstRetryPauseForTests = first;
    g_retryPauseCapForTests = cap;
}

namespace {

// Linux keeps 15 characters of a thread's name.
void nameThisThread(const char *name)
{
    char shortName[16] = {};
    std::memcpy(shortName, name, strnlen(name, sizeof shortName - 1));
    pthread_setname_np(pthread_self(), shortName);
}

bool isDecimal(const std::string &text)
{
    return !text.empty() && text.size() <= 5
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "host", "host:port" or "[v6 address]:port". A port that is missing, empty or not a
// number from 1 to 65535 (for example "(null)" from an address without a port) gives
// HTTP's default, 80.
void splitServer(const std::string &server, std::string *host, unsigned short *port)
{
    std::string portText;
    *host = server;
    if (!server.empty() && server[0] == '[') {
        const size_t close = server.find(']');
        if (close != std::string::npos) {
            *host = server.substr(1, close - 1);
            if (close + 1 < server.size() && server[close + 1] == ':')
                portText = server.substr(close + 2);
        }
    } else {
        const size_t colon = server.find(':');
        // More than one colon: a bare IPv6 address without a port.
        if (colon != std::string::npos && server.find(':', colon + 1) == std::string::npos) {
            *host = server.substr(0, colon);
            portText = server.substr(colon + 1);
        }
    }
    *port = 80;
    if (isDecimal(portText)) {
        const int value = std::stoi(portText);
        if (value >= 1 && value <= 65535)
            *port = static_cast<unsigned short>(value);
    }
}

bool sameQuestion(
    const std::shared_ptr<const QuestionStamp> &a, const std::shared_ptr<const QuestionStamp> &b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->questionId == b->questionId && a->questionType == b->questionType;
}

void appendRemoteId(std::string &out, const movira_remote_id &id)
{
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", id.bytes[0], id.bytes[1], id.bytes[2], id.bytes[3]);
    out += text;
}

// Texts of the event record end at their NUL or at the end of their field, whichever
// comes first: the station doesn't promise the NUL.
std::string_view fieldText(const char *field, size_t size)
{
    return std::string_view(field, strnlen(field, size));
}

class EventWriter {
public:
    explicit EventWriter(std::string &out)
        : m_out(out)
    {
    }

    void pair(const char *label, std::string_view value)
    {
        m_out += m_first ? "{\"label\":\"" : ",{\"label\":\"";
        m_out += label;
        m_out += "\",\"value\":\"";
        appendJsonString(m_out, value);
        m_out += "\"}";
        m_first = false;
    }

    template <typename Number> void number(const char *label, Number value)
    {
        pair(label, std::to_string(value));
    }

    void remoteId(const char *label, const movira_remote_id &id)
    {
        std::string text;
        appendRemoteId(text, id);
        pair(label, text);
    }

    // The pairs of a key event: "<prefix>.remote_id" and "<prefix>.virt_key".
    void key(const std::string &prefix, const movira_remote_id &id, int32_t virtualKey)
    {
        remoteId((prefix + ".remote_id").c_str(), id);
        number((prefix + ".virt_key").c_str(), virtualKey);
    }

private:
    std::string &m_out;
    bool m_first = true;
};

std::string hexText(const uint8_t *data, size_t length)
{
    if (length == 0)
        return "<none>";
    std::string text;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", data[i]);
        text += digits;
    }
    return text;
}

} // namespace

VoteHandler::VoteHandler(int sessionType, const std::string &sessionId, const std::string &sessionOther,
    const std::string &server, ClickerMessageCallback clickerMessageCallback)
    : m_sessionType(sessionType)
    , m_sessionId(sessionId)
    , m_sessionOther(sessionOther)
    , m_server(server)
    , m_clickerMessageCallback(clickerMessageCallback)
    , m_queue(kThreshold, kMaxBatch, kMinWaitFactor, kMaxWaitFactor)
    , m_batchPrefix(randomBatchPrefix())
{
    initURI(server);
}

Poco::URI VoteHandler::targetOf(const std::string &server)
{
    std::string host;
    unsigned short port = 80;
    splitServer(server, &host, &port);
    Poco::URI target;
    target.setScheme("http");
    target.setHost(host);
    target.setPort(port);
    target.setPath(kPath);
    return target;
}

void VoteHandler::initURI(const std::string &server)
{
    m_target = targetOf(server);
}

void VoteHandler::start()
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    if (m_thread != nullptr)
        return;
    auto *thread = new GatewayThread(kThreadName);
    thread->setPriority(Poco::Thread::PRIO_NORMAL);
    ++m_references;
    threadStarted();
    m_thread = thread;
    try {
        thread->start(*this);
    } catch (...) {
        m_thread = nullptr;
        delete thread;
        --m_references;
        threadEnded(nullptr);
        throw;
    }
}

void VoteHandler::shutdown()
{
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (m_thread != nullptr)
            ++m_thread->m_stopRequest;
    }
    {
        // From now on what is still pending finishes: its last posts are answered, or given up.
        Poco::FastMutex::ScopedLock lock(m_countMutex);
        m_stopping = true;
        g_votesFinishing += std::max(0L, m_pending.load());
    }
    // After the stop request: a pass about to wait sees it and doesn't wait at all.
    m_queue.wake();
    release();
}

void VoteHandler::release()
{
    if (--m_references == 0)
        delete this;
}

void VoteHandler::setQuestion(const std::string *questionId, unsigned short questionType)
{
    Poco::FastMutex::ScopedLock lock(m_mutex);
    auto stamp = std::make_shared<QuestionStamp>();
    stamp->questionId = questionId ? *questionId : (m_question ? m_question->questionId : std::string());
    stamp->questionType = questionType;
    m_question = std::move(stamp);
}

void VoteHandler::enque(const MoviraEventData &event)
{
    VoteEnqueData item { event, nullptr };
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        item.question = m_question;
    }
    const std::shared_ptr<const QuestionStamp> question = item.question;
    // In the ledger before the pending count: a vote is never answered before it was taken.
    VoteLedger::instance().taken(m_sessionId, question ? question->questionId : std::string(), 1);
    {
        Poco::FastMutex::ScopedLock lock(m_countMutex);
        ++m_pending;
        if (m_stopping)
            ++g_votesFinishing;
    }
    unsigned long vote = 0;
    {
        // Numbered in the queue's order: the votes of a batch are a run of numbers, which its record names.
        Poco::FastMutex::ScopedLock lock(m_enqueMutex);
        vote = item.vote = ++m_voteCount;
        m_queue.enque(std::move(item));
    }
    // Handed to a callback, votes never go to the service from here.
    if (m_clickerMessageCallback == nullptr && VoteJournal::instance().isOn())
        VoteJournal::instance().taken(m_sessionId,
            VoteJournal::voteRecord(m_sessionId, m_server, m_sessionOther, m_sessionType, m_batchPrefix, vote,
                question ? question->questionId : std::string(), question ? question->questionType : 0,
                toJSON(event)),
            m_batchPrefix, vote);
}

void VoteHandler::wake()
{
    // Told before the queue wakes: a pause in progress ends on it, and the batch goes at once.
    ++m_flushes;
    m_queue.wake();
}

void VoteHandler::run()
{
    GatewayThread *self;
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        self = m_thread;
    }
    nameThisThread(kThreadName);
    m_postingThread = self;
    const auto stopRequested = [self] { return self == nullptr || self->stopRequested(); };

    ThresholdQueue<VoteEnqueData>::Pass pass;
    for (;;) {
        try {
            // In hand until the pass is registered among the unanswered: a leave meanwhile waits for it.
            pass = m_queue.takeInHand(stopRequested);
            if (!pass.items.empty()) {
                if (void (*hook)() = g_passTakenHook.load())
                    hook();
                m_queue.adjust_threshold(pass.items.size());
                std::printf("sending %ld votes\n", static_cast<long>(pass.items.size()));
                sendPass(pass.items);
            }
        } catch (...) {
            // A pass that failed (out of memory) is lost; the next one may do better.
        }
        m_queue.handBack();
        // Answered, refused, kept or lost: none of the pass is pending any more.
        std::map<std::string, size_t> handedOver;
        {
            Poco::FastMutex::ScopedLock lock(m_leaveMutex);
            handedOver.swap(m_handedOverInPass);
        }
        std::map<std::string, size_t> lost;
        for (const VoteEnqueData &item : pass.items)
            ++lost[item.question ? item.question->questionId : std::string()];
        for (auto &[questionId, votes] : lost) {
            votes -= std::min(votes, m_settledInPass[questionId] + handedOver[questionId]);
            if (votes == 0)
                continue;
            // Never posted: the service cannot have stored them.
            unpend(static_cast<long>(votes));
            VoteLedger::instance().answered(
                m_sessionId, questionId, static_cast<long>(votes), VoteLedger::Fate::NotCounted, false);
        }
        m_settledInPass.clear();
        const bool tookNone = pass.items.empty();
        pass.items.clear();
        // Stopped: what the station queued behind this pass goes in one more (without waiting), as its last
        // posts; the thread ends once nothing is left.
        if (stopRequested() && tookNone)
            break;
    }

    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (m_thread == self)
            m_thread = nullptr;
    }
    release();
    releasePostingThread();
    // The last thing: whoever joins this thread next may delete it.
    threadEnded(self);
}

std::vector<VoteBatch> VoteHandler::buildBatches(std::vector<VoteEnqueData> &items)
{
    // One message (or more, 2000 events each) per run of votes of the same question, cut as a next start cuts
    // the votes it finds in no batch record.
    std::vector<VoteBatch> batches;
    VoteJournal::cutIntoRuns(
        items.size(),
        [&items](size_t first, size_t i) { return sameQuestion(items[i].question, items[first].question); },
        [&](size_t begin, size_t end) {
            const std::shared_ptr<const QuestionStamp> &question = items[begin].question;
            std::deque<MoviraEventData> events;
            for (size_t i = begin; i < end; ++i)
                events.push_back(items[i].event);
            VoteBatch batch = buildBatch(events, question ? question->questionId : std::string(),
                question ? question->questionType : 0);
            batch.firstVote = items[begin].vote;
            batch.lastVote = items[begin].vote;
            for (size_t i = begin; i < end; ++i) {
                batch.firstVote = std::min(batch.firstVote, items[i].vote);
                batch.lastVote = std::max(batch.lastVote, items[i].vote);
            }
            batches.push_back(std::move(batch));
        });
    return batches;
}

void VoteHandler::sendPass(std::vector<VoteEnqueData> &items)
{
    std::vector<VoteBatch> batches = buildBatches(items);
    if (m_clickerMessageCallback != nullptr) {
        m_queue.handBack();
        for (const VoteBatch &batch : batches) {
            m_clickerMessageCallback(batch.message.c_str());
            settle(batch, VoteLedger::Fate::Stored);
        }
        return;
    }
    writeDown(batches);
    {
        Poco::FastMutex::ScopedLock lock(m_leaveMutex);
        if (m_left) {
            // Taken off the queue after the instructor left: kept like the rest.
            for (VoteBatch &batch : batches)
                handOver(std::move(batch), true);
            return;
        }
        m_unanswered = batches;
    }
    m_queue.handBack();
    for (const VoteBatch &batch : batches) {
        // A flush told before this batch's first post is already met by it.
        m_flushesMet = m_flushes.load();
        const PostOutcome outcome = postUntilAnswered(
            m_target, batch, [this](int milliseconds) { return pauseBeforeRetry(milliseconds); }, &m_delayed);
        {
            Poco::FastMutex::ScopedLock lock(m_leaveMutex);
            // Left meanwhile: this batch and those behind it are kept, and posted from there.
            if (m_left)
                return;
            m_unanswered.erase(m_unanswered.begin());
        }
        report(batch, outcome);
    }
}

bool VoteHandler::serves(int sessionType, const std::string &sessionId, const std::string &sessionOther,
    const std::string &server, ClickerMessageCallback clickerMessageCallback) const
{
    return m_sessionType == sessionType && m_sessionId == sessionId && m_sessionOther == sessionOther
        && m_server == server && m_clickerMessageCallback == clickerMessageCallback;
}

long VoteHandler::leave()
{
    // Waits for a pass the vote thread has taken to be registered among the unanswered, so that it is
    // handed over here with the rest and not kept by the thread after the caller wrote what it got.
    std::vector<VoteEnqueData> queued = m_queue.drain(g_leaveWaitsForPassHook.load());
    Poco::FastMutex::ScopedLock lock(m_leaveMutex);
    m_left = true;
    std::vector<VoteBatch> kept = std::move(m_unanswered);
    m_unanswered.clear();
    long votes = 0;
    for (VoteBatch &batch : kept) {
        votes += static_cast<long>(batch.votes);
        handOver(std::move(batch), true);
    }
    std::vector<VoteBatch> batches = buildBatches(queued);
    // Their votes are in these batches now, whose identities the application writes down with them. Synced: a
    // power cut that lost these records would have a next start post the votes again under identities of
    // their own. One sync, on the application's thread, at a leave.
    if (VoteJournal::instance().isOn() && !batches.empty()
        && !VoteJournal::instance().written(m_sessionId, m_server, batches)) {
        nameAsRebuilt(batches);
        VoteJournal::instance().writeLater(m_sessionId, m_server, batches);
    }
    for (VoteBatch &batch : batches) {
        votes += static_cast<long>(batch.votes);
        handOver(std::move(batch), false);
    }
    return votes;
}

VoteBatch VoteHandler::buildBatch(
    std::deque<MoviraEventData> &events, const std::string &questionId, unsigned short questionType)
{
    const size_t n = std::min(events.size(), kMaxBatch);
    std::vector<std::string> texts;
    texts.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        texts.push_back(toJSON(events.front()));
        events.pop_front();
    }
    std::string message
        = messageOf(m_sessionId, m_sessionOther, m_sessionType, questionId, questionType, texts);
    // The service may have stored a batch whose reply never came; the batch's identity lets it
    // take the same batch posted again only once.
    return VoteBatch { m_batchPrefix + "-" + std::to_string(++m_batchCount), std::move(message), n,
        questionId };
}

std::string VoteHandler::messageOf(const std::string &sessionId, const std::string &sessionOther,
    int sessionType, const std::string &questionId, unsigned short questionType,
    const std::vector<std::string> &events)
{
    std::string message;
    size_t size = 256;
    for (const std::string &event : events)
        size += event.size() + 1;
    message.reserve(size);
    message += "{\"sessionId\": \"";
    appendJsonString(message, sessionId);
    message += "\", \"sessionOther\": \"";
    appendJsonString(message, sessionOther);
    message += "\", \"sessionType\": \"";
    message += std::to_string(sessionType);
    message += "\", \"authToken\": \"";
    message += kAuthToken;
    message += "\", ";
    if (!questionId.empty()) {
        message += "\"questionId\": \"";
        appendJsonString(message, questionId);
        message += "\", \"questionTypeId\": \"";
        message += std::to_string(questionType);
        message += "\", ";
    }
    message += "\"gatewayEvents\": [";
    for (size_t i = 0; i < events.size(); ++i) {
        if (i > 0)
            message += ',';
        message += events[i];
    }
    message += "]}";
    return message;
}

PostOutcome VoteHandler::postUntilAnswered(const Poco::URI &target, const VoteBatch &batch,
    const std::function<bool(int milliseconds)> &pause, std::atomic<bool> *delayed)
{
    PostOutcome outcome;
    long retryAfterMs = -1;
    SendJsonMessage(target.getHost(), target.getPort(), target.getPath(), batch.message, &outcome.status,
        batch.batchId, &retryAfterMs);
    outcome.maybeStored = outcome.status == 0;
    // A batch stays until the service has answered it: no reply (refused, reset, timed out),
    // the service's own faults (5xx), 408 and 429 leave it unanswered, so it goes again after a pause that
    // backs off, for as long as the caller lets it, unless the service keeps failing this batch itself.
    outcome.faults = isFaultOfTheBatch(outcome.status) ? 1 : 0;
    // Made at the first pause: most batches are answered at once.
    std::optional<RetryBackoff> backoff;
    const auto pauseDrawn = [&backoff, &pause, &retryAfterMs, delayed] {
        // Waiting to go again from the start of the pause.
        if (delayed != nullptr)
            *delayed = true;
        if (!backoff)
            backoff.emplace(firstRetryPause(), retryPauseCap());
        long wait = static_cast<long>(backoff->next().count());
        // A service that said when to come back is not asked sooner, nor waited for past the cap.
        if (retryAfterMs >= 0)
            wait = std::max(wait, std::min(retryAfterMs, static_cast<long>(backoff->cap().count())));
        if (void (*hook)(int, bool) = g_retryPauseHook.load())
            hook(static_cast<int>(wait), delayed != nullptr && delayed->load());
        return pause(static_cast<int>(wait));
    };
    while (isUnanswered(outcome.status) && outcome.faults < kMostFaultsOfABatch && pauseDrawn()) {
        std::printf("- GATEWAY DEBUG - service did not take the votes (status %d): posting them again\n",
            outcome.status);
        SendJsonMessage(target.getHost(), target.getPort(), target.getPath(), batch.message, &outcome.status,
            batch.batchId, &retryAfterMs);
        outcome.maybeStored = outcome.maybeStored || outcome.status == 0;
        if (isFaultOfTheBatch(outcome.status))
            ++outcome.faults;
    }
    if (delayed != nullptr)
        *delayed = false;
    outcome.setAside = isUnanswered(outcome.status) && outcome.faults >= kMostFaultsOfABatch;
    if (outcome.setAside)
        // The whole message goes to the log: its votes can still be read there.
        std::printf("- GATEWAY DEBUG - the service failed %zu votes %d times (status %d): set aside: %s\n",
            batch.votes, outcome.faults, outcome.status, batch.message.c_str());
    else if (outcome.status != kOk && !isUnanswered(outcome.status))
        std::printf("- GATEWAY DEBUG - the service refused %zu votes (status %d): dropped\n", batch.votes,
            outcome.status);
    // The only record of these votes: not left in a buffer that a crash or a kill would lose.
    std::fflush(stdout);
    return outcome;
}

bool PostOutcome::answered() const
{
    return status == kOk || (!isUnanswered(status)) || setAside;
}

bool PostOutcome::stored() const
{
    return status == kOk;
}

void VoteHandler::writeDown(std::vector<VoteBatch> &batches)
{
    // On the disk before the first post, off the application's thread: whatever ends the program from now on,
    // the next start finds every batch the service has not answered. A write that fails is tried again for a
    // moment (a batch posted before its record is on the disk goes out under an identity a next start does
    // not know, which would post its votes again under theirs); then the batch goes out all the same, its
    // record left to the journal's thread: a journal that cannot be written must not hold the class's votes
    // back, and the batch's identity makes a post repeated by a next start harmless. While the journal is
    // known not to take writes, a batch does not wait for it; a flush (an end) or a stop ends the wait.
    VoteJournal &journal = VoteJournal::instance();
    if (!journal.isOn() || batches.empty())
        return;
    const bool wait = !journal.inTrouble();
    const unsigned flushes = m_flushes.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJournalWaitMs);
    RetryBackoff backoff { std::chrono::milliseconds(kJournalPauseMs),
        std::chrono::milliseconds(kJournalWaitMs) };
    while (!journal.written(m_sessionId, m_server, batches)) {
        if (!journal.isOn())
            return;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (!wait || left.count() <= 0 || m_flushes.load() != flushes
            || !pauseBeforeRetry(static_cast<int>(std::min(backoff.next(), left).count()))
            || m_flushes.load() != flushes) {
            std::printf("- GATEWAY DEBUG - %zu batches of session %s not written down: posted all the same, "
                        "their records tried again\n",
                batches.size(), m_sessionId.c_str());
            std::fflush(stdout);
            nameAsRebuilt(batches);
            journal.writeLater(m_sessionId, m_server, batches);
            return;
        }
    }
}

void VoteHandler::nameAsRebuilt(std::vector<VoteBatch> &batches) const
{
    // A kill before the record is written leaves the votes' own records (those on the disk) to a next start,
    // which posts them as a run of their own; under the identity it will give them, a repeat is harmless.
    // That holds where the run a next start finds is the batch's own: its votes all on the disk, those before
    // it in a batch record and none after it of its question in none (a kill while later votes of the
    // question are down and not yet batched finds a longer run, and the service then counts the batch's votes
    // twice).
    for (VoteBatch &batch : batches)
        if (batch.lastVote != 0)
            batch.batchId = VoteJournal::rebuiltId(m_batchPrefix, batch.firstVote, batch.lastVote);
}

void VoteHandler::report(const VoteBatch &batch, const PostOutcome &outcome)
{
    if (outcome.answered())
        VoteJournal::instance().answered(m_sessionId, batch);
    VoteLedger::Fate fate = VoteLedger::Fate::Stored;
    if (!outcome.stored()) {
        if (outcome.answered() || !outcome.maybeStored) {
            // Refused, set aside, or given up at the stop with every post of it answered as not taken.
            if (!outcome.answered())
                std::printf(
                    "- GATEWAY DEBUG - session stopped before the service took %zu votes: votes lost\n",
                    batch.votes);
            fate = VoteLedger::Fate::NotCounted;
        } else {
            std::printf("- GATEWAY DEBUG - session stopped before the service answered %zu votes: they may "
                        "not have been stored\n",
                batch.votes);
            fate = VoteLedger::Fate::MaybeNotCounted;
        }
        std::fflush(stdout);
    }
    settle(batch, fate);
}

void VoteHandler::settle(const VoteBatch &batch, VoteLedger::Fate fate)
{
    // Into the ledger's answers before off the pending count: a reader that waits for nothing to be pending
    // and then reads what was not counted finds every vote there.
    VoteLedger::instance().answered(
        m_sessionId, batch.questionId, static_cast<long>(batch.votes), fate, false);
    unpend(static_cast<long>(batch.votes));
    m_settledInPass[batch.questionId] += batch.votes;
}

void VoteHandler::handOver(VoteBatch batch, bool inPass)
{
    // Kept, not pending: the session's end no longer waits for them.
    if (inPass)
        m_handedOverInPass[batch.questionId] += batch.votes;
    unpend(static_cast<long>(batch.votes));
    KeptBatches::instance().add({ m_sessionId, m_server, std::move(batch) }, true);
}

void VoteHandler::unpend(long votes)
{
    Poco::FastMutex::ScopedLock lock(m_countMutex);
    m_pending -= votes;
    if (m_stopping)
        g_votesFinishing -= votes;
}

long VoteHandler::votesNotCounted()
{
    return VoteLedger::instance().notCounted();
}

long VoteHandler::votesMaybeNotCounted()
{
    return VoteLedger::instance().maybeNotCounted();
}

long VoteHandler::votesFinishing()
{
    return std::max(0L, g_votesFinishing.load());
}

bool VoteHandler::pauseBeforeRetry(int milliseconds)
{
    const GatewayThread *thread = m_postingThread;
    if (thread == nullptr || Poco::Thread::current() != thread)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!thread->stopRequested()) {
        // Told to flush (a question, quiz or session stopped) since the last post began: the batch goes
        // now, so that the votes pressed before the stop reach the service within the end's wait. The
        // back-off goes on from where it was: the next pause is the one it would have drawn.
        if (const unsigned flushes = m_flushes.load(); flushes != m_flushesMet) {
            m_flushesMet = flushes;
            return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return true;
        Poco::Thread::sleep(kRetrySliceMs);
    }
    return false;
}

std::string VoteHandler::questionIdOf(const std::string &message)
{
    // The question's id is written as it stands (an identifier needs no escape) before the events.
    static const std::string kKey = "\"questionId\": \"";
    const size_t events = message.find("\"gatewayEvents\"");
    const size_t key = message.find(kKey);
    if (key == std::string::npos || (events != std::string::npos && key > events))
        return std::string();
    const size_t start = key + kKey.size();
    const size_t end = message.find('"', start);
    return end == std::string::npos ? std::string() : message.substr(start, end - start);
}

std::string VoteHandler::toJSON(const MoviraEventData &event)
{
    std::string out = "{\"eventType\":\"";
    out += std::to_string(event.kind);
    out += "\",\"eventTimestamp\":\"";
    out += std::to_string(event.timestamp);
    out += "\",\"eventDataMessages\":[";
    EventWriter writer(out);
    const auto &data = event.data;
    switch (event.kind) {
    case MOVIRA_EVENT_NULL_MESSAGE:
        writer.pair("null_message", "true");
        break;
    case MOVIRA_EVENT_BASE_STATION_DISCONNECTED:
        writer.pair("base_station_disconnected", "true");
        break;
    case MOVIRA_EVENT_PACKET_LOSS_DETECTED:
        writer.number("packet_loss_detected.current_seqnum", unsigned { data.loss.current_seqnum });
        writer.number("packet_loss_detected.previous_seqnum", unsigned { data.loss.previous_seqnum });
        break;
    case MOVIRA_EVENT_VOTE_LOSS_DETECTED:
        writer.number("vote_loss_detected.current_seqnum", unsigned { data.loss.current_seqnum });
        writer.number("vote_loss_detected.previous_seqnum", unsigned { data.loss.previous_seqnum });
        break;
    case MOVIRA_EVENT_FREQ_CHECK_RESULT:
        writer.number("freq_check_result.freq_is_clear", unsigned { data.freq_check.freq_is_clear });
        break;
    case MOVIRA_EVENT_ERROR: {
        const uint32_t length = std::min<uint32_t>(data.error.error_data_len, MOVIRA_ERROR_DATA_MAX);
        writer.number("error.error_type", data.error.error_type);
        writer.pair("error.error_data", hexText(data.error.error_data, length));
        writer.number("error.error_data_len", length);
        break;
    }
    case MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY:
        writer.key("instructor_virt_key", data.key.remote_id, data.key.virt_key);
        break;
    case MOVIRA_EVENT_STUDENT_VOTE_STRING:
        writer.remoteId("student_vote_string.remote_id", data.vote.remote_id);
        writer.pair("student_vote_string.vote_string",
            fieldText(data.vote.vote_string, sizeof data.vote.vote_string));
        break;
    case MOVIRA_EVENT_STUDENT_VIRT_KEY:
        writer.key("student_virt_key", data.key.remote_id, data.key.virt_key);
        break;
    case MOVIRA_EVENT_STUDENT_QUIZ_ANSWER_STRING:
        writer.remoteId("student_quiz_answer_string.remote_id", data.quiz_answer.remote_id);
        writer.number("student_quiz_answer_string.quiz_id", data.quiz_answer.quiz_id);
        writer.number("student_quiz_answer_string.quiz_question_num", data.quiz_answer.quiz_question_num);
        writer.pair("student_quiz_answer_string.quiz_answer_string",
            fieldText(data.quiz_answer.quiz_answer_string, sizeof data.quiz_answer.quiz_answer_string));
        break;
    default:
        out += "{}";
        break;
    }
    out += "]}";
    return out;
}

bool VoteHandler::waitForVoteThreads(long milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    VoteThreads &threads = voteThreads();
    bool allEnded = true;
    {
        Poco::FastMutex::ScopedLock lock(threads.mutex);
        while (threads.running > 0 && allEnded) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                allEnded = false;
            else
                threads.ended.tryWait(threads.mutex, static_cast<long>(left));
        }
    }
    // Those that ended are joined either way.
    joinEndedThreads();
    return allEnded;
}
