// The gateway's session and station functions: the process-wide station and session
// state, the station's state machine, and the registered callbacks.

#include "KeloGateway.h"

#include "GatewayState.h"
#include "JsonPost.h"
#include "KeptBatches.h"
#include "TextFit.h"
#include "VoteHandler.h"
#include "VoteJournal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

// Set when an enumeration finds a station and cleared only by cleanupStation, so it can be true
// while no station is open; m_stationOpen and m_stationHandle tell that.
bool m_stationConnected = false;
movira_station_list *m_stationInfo = nullptr;
movira_station_id m_stationId {};
bool m_stationOpen = false;
MoviraStationHandle_ *m_stationHandle = nullptr;
movira_fw_rev m_firmwareVersion {};
bool m_sessionActive = false;
int m_sessionType = 0;
std::string m_sessionId;
std::string m_sessionOther;
std::string m_serverURL;
std::string m_remoteId;
std::string m_freq = "BB";
// True from a successful enterMode until the mode is left, the station closes or the session is
// forgotten; it keeps a second start from entering a mode twice.
std::atomic<bool> m_pollingActive { false };
std::atomic<unsigned short> m_questionType { 0 };
std::atomic<InstructorKeyCallback> g_instructor_callback { nullptr };
std::atomic<FrequencyCheckCallback> g_freq_callback { nullptr };
ClickerMessageCallback g_clickerMessage_callback = nullptr;
Poco::Mutex m_cleanup_mutex;

extern "C" {
KELO_GATEWAY_EXPORT VoteHandler *g_voteHandler = nullptr;
// A plain exported pointer, so reportError and API_registerError go through std::atomic_ref to
// make the load and the store atomic.
KELO_GATEWAY_EXPORT GatewayErrorCallback g_error_callback = nullptr;
}

namespace {

constexpr long kCleanupWaitMilliseconds = 2000;
constexpr long kExitWaitMilliseconds = 3000; // for the last pass of the vote threads
constexpr long kCutWaitMilliseconds = 2000; // for the vote threads once their posts were cut
constexpr size_t kMessageMax = 128; // bytes of a status or firmware text, with its NUL

bool success(const movira_status &status)
{
    return status.code == MOVIRA_STATUS_SUCCESS;
}

// The question that votes arriving from now on belong to, for the station's thread and
// the vote handler alike; a null id keeps the current one.
void setCurrentQuestion(const char *questionId, unsigned short questionType)
{
    // Kept even when no vote handler exists yet: API_sessionStart gives this type to the handler
    // it makes.
    m_questionType = questionType;
    if (g_voteHandler != nullptr) {
        // Null and "" differ: null is passed on as null and keeps the question, while an empty
        // text replaces it.
        const std::string id = questionId ? questionId : "";
        g_voteHandler->setQuestion(questionId ? &id : nullptr, questionType);
    }
}

// The remote id as four bytes: exactly 8 hexadecimal digits, else four zeros.
movira_remote_id parseRemoteId(const std::string &text)
{
    movira_remote_id id {};
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return id;
    // "1A2b3C4d" gives the bytes 1A, 2B, 3C and 4D. After the check above, std::stoul meets two
    // hexadecimal digits each time and can't throw.
    for (int i = 0; i < 4; ++i)
        id.bytes[i] = static_cast<uint8_t>(std::stoul(text.substr(i * 2, 2), nullptr, 16));
    return id;
}

void shutdownVoteHandler()
{
    // The global is cleared right after shutdown(), so counts and wake-ups find no handler and a
    // second call does nothing. The station must be closed first, as its events carry the same
    // pointer as user data.
    if (g_voteHandler != nullptr) {
        g_voteHandler->shutdown();
        g_voteHandler = nullptr;
    }
}

// Forgets the running session, so that the next API_sessionStart begins a new one.
void forgetSession()
{
    // Memory only: the station and the vote handler stay as they are, so the callers close the one
    // and shut down the other afterwards. The remote id, frequency and server address are kept.
    m_sessionActive = false;
    m_pollingActive = false;
    m_sessionType = 0;
    m_sessionId.clear();
    resetVoteCounts();
}

} // namespace

MoviraConfigParam configParam(int index, std::string_view value)
{
    // Also used for reads, where the value is empty and the entry just names the parameter. The
    // value is copied, so a temporary text may be passed.
    MoviraConfigParam param {};
    copyText(MoviraConfigParamConsts[index], param.name, sizeof param.name);
    copyText(utf8Prefix(value, MOVIRA_CONFIG_VALUE_MAX), param.value, sizeof param.value);
    param.type = MOVIRA_CONFIG_TYPE_TEXT;
    return param;
}

void reportError(const char *text)
{
    // Loaded once into a local, so that another thread unregistering the callback can't turn it
    // null between the test and the call.
    if (GatewayErrorCallback callback = std::atomic_ref<GatewayErrorCallback>(g_error_callback).load())
        callback(text);
}

void reportInvalidParameter(const char *function, const char *detail)
{
    char text[kMessageMax];
    std::snprintf(text, sizeof text, "%s : Invalid Parameter%s", function, detail);
    reportError(text);
}

bool logStatus(const char *name, const movira_status &status)
{
    if (success(status))
        return true;
    char text[kMessageMax];
    std::snprintf(text, sizeof text, "GatewayStatus : %s : code %u err %u extra %llu", name, status.code,
        status.error, static_cast<unsigned long long>(status.extra));
    reportError(text);
    return false;
}

void openStation()
{
    // Does nothing on an open station. The current g_voteHandler becomes the event user data for
    // as long as this handle lives, so a new handler takes effect only after a close and a reopen.
    if (m_stationOpen)
        return;
    MoviraStationHandle_ *handle = nullptr;
    if (!logStatus(
            "openStation", movira_station_open(stationEventCallback, g_voteHandler, &handle, m_stationId)))
        return;
    m_stationHandle = handle;
    m_stationOpen = true;

    // A failed firmware query doesn't close the station; it only changes the text reported. %02u
    // pads the minor number: major 1 and minor 5 give "1.05".
    char text[kMessageMax];
    const movira_status status = movira_station_fw_rev_get(m_stationHandle, &m_firmwareVersion);
    if (!logStatus("openStation", status)) {
        std::snprintf(
            text, sizeof text, "Failed to get firmware version : err = %d", static_cast<int>(status.error));
    } else if (m_firmwareVersion.kind == MOVIRA_FIRMWARE_900MHZ) {
        std::snprintf(text, sizeof text, "Movira Firmware <900MHZ> : usb [%u.%02u] baseband [%u.%02u]",
            m_firmwareVersion.usb_major, m_firmwareVersion.usb_minor, m_firmwareVersion.baseband_major,
            m_firmwareVersion.baseband_minor);
    } else if (m_firmwareVersion.kind == MOVIRA_FIRMWARE_2_4GHZ) {
        std::snprintf(text, sizeof text, "Movira Firmware <2.4GHZ> : [%u.%02u]", m_firmwareVersion.usb_major,
            m_firmwareVersion.usb_minor);
    } else {
        std::snprintf(text, sizeof text, "Movira Firmware <Unknown> : ?.?");
    }
    // Goes out through the error callback even when nothing failed; the application gets its
    // firmware line this way.
    reportError(text);
}

// Closing the station ends the session (but not its vote handler, which the next session
// start or a stop replaces).
void closeStation()
{
    if (!m_stationOpen)
        return;
    // A failed close is reported, but the state below is cleared all the same, so the next open
    // starts afresh.
    if (m_stationHandle != nullptr)
        logStatus("closeStation", movira_station_close(m_stationHandle));
    m_stationHandle = nullptr;
    m_stationOpen = false;
    m_sessionActive = false;
    m_pollingActive = false;
    m_sessionType = 0;
    m_sessionId.clear();
}

int stationState()
{
    return movira_state_get(m_stationHandle);
}

void enableLogin()
{
    if (!m_stationOpen && API_isGatewayConnected())
        openStation();
    if (!m_stationOpen || m_stationHandle == nullptr)
        return;
    // The > relies on the order of the state values: those after quizzing are refused as well as
    // login itself.
    const int state = stationState();
    if (state == MOVIRA_STATE_LOGIN || state > MOVIRA_STATE_QUIZZING)
        return;
    // An empty id passes null to the station, while an unusable one passes four zero bytes; remote
    // lives until the call returns.
    const movira_remote_id remote = parseRemoteId(m_remoteId);
    logStatus(
        "enableLogin", movira_state_enter_login(m_stationHandle, m_remoteId.empty() ? nullptr : &remote));
}

void disableLogin()
{
    if (m_stationOpen && m_stationHandle != nullptr && stationState() == MOVIRA_STATE_LOGIN)
        logStatus("disableLogin", movira_state_exit_login(m_stationHandle));
}

void wakeVoteThread()
{
    if (g_voteHandler != nullptr)
        g_voteHandler->wake();
}

// Enters voting or quizzing from idle or login, unless the gateway is in one already.
template <typename Enter> void enterMode(const char *name, Enter &&enter)
{
    // A second start while a mode is on returns here without touching the station. The flag is set
    // only after the station agreed, so a refused start can be tried again.
    if (m_pollingActive || m_stationHandle == nullptr)
        return;
    const int state = stationState();
    if (state != MOVIRA_STATE_IDLE && state != MOVIRA_STATE_LOGIN)
        return;
    if (logStatus(name, enter()))
        m_pollingActive = true;
}

// Leaves voting or quizzing (the station's state) when the gateway entered it; either way
// the vote thread then sends what it holds at once.
template <typename Exit> void exitMode(const char *name, int state, Exit &&exit)
{
    // The station's own state has to match: disableVoting during a quiz leaves the quiz running
    // and only wakes the vote thread. When the exit fails, m_pollingActive stays true, so a later
    // stop tries again.
    if (m_stationHandle != nullptr && m_pollingActive && stationState() == state) {
        if (logStatus(name, exit()))
            m_pollingActive = false;
    }
    wakeVoteThread();
}

void enableVoting(MoviraVotingModeEnum mode)
{
    enterMode("enableVoting", [&] { return movira_state_enter_voting(m_stationHandle, mode); });
}

void disableVoting()
{
    exitMode("disableVoting", MOVIRA_STATE_VOTING,
        [] { return movira_state_exit_voting(m_stationHandle, 0, 0, 0, 0); });
}

void enableQuizzing(MoviraQuizzingModeEnum mode, unsigned short count)
{
    enterMode("enableQuizzing", [&] { return movira_state_enter_quizzing(m_stationHandle, mode, 0, count); });
}

void disableQuizzing()
{
    exitMode(
        "disableQuizzing", MOVIRA_STATE_QUIZZING, [] { return movira_state_exit_quizzing(m_stationHandle); });
}

// A question or a quiz starts only on an open station, and only within a session.
bool readyToStart(const char *invalidAttempt)
{
    // A station that isn't open is reported as an error; a missing session just gives false,
    // without a report.
    if (m_stationHandle == nullptr || !m_stationOpen) {
        reportError(invalidAttempt);
        return false;
    }
    return m_sessionActive;
}

void setFrequency(const std::string &frequency)
{
    if (!m_stationOpen || m_stationHandle == nullptr)
        return;
    const MoviraConfigParam param = configParam(MOVIRA_CONFIG_FREQUENCY, frequency);
    logStatus("setFrequency", movira_config_set(m_stationHandle, &param, 1));
}

// Stops everything: station modes, the station, the vote thread and the session, whether or
// not the station was open. The station goes first, so that no event can reach a vote
// handler that is being let go.
void cleanupStation()
{
    // Has to come before forgetSession, which clears m_pollingActive: without that flag exitMode
    // would leave the station in voting.
    disableVoting();
    disableLogin();
    forgetSession();
    if (m_stationOpen)
        showIdleLines();
    closeStation();
    shutdownVoteHandler();
    m_stationConnected = false;
    if (m_stationInfo != nullptr) {
        movira_station_enumerate_free(m_stationInfo);
        m_stationInfo = nullptr;
    }
}

namespace {

int clamped(long count)
{
    // A negative count becomes 0 and one above the int range becomes its maximum, where a plain
    // cast could change the sign.
    return static_cast<int>(std::clamp<long>(count, 0, std::numeric_limits<int>::max()));
}

int writeVoteCounts(const char *sessionId, const char *questionId, GatewayVoteCounts *counts, bool take)
{
    // Returns 1 even when all four counts are 0; -1 stands for a null argument or an exception,
    // and *counts is then untouched.
    return guarded(-1, [&] {
        if (sessionId == nullptr || counts == nullptr) {
            reportInvalidParameter(take ? "API_takeVotesNotCounted" : "API_voteCounts");
            return -1;
        }
        // Null and empty stay apart here as well: which is null only for a null questionId, and
        // question holds the text it points to.
        const std::string question = questionId != nullptr ? questionId : std::string();
        const std::string *which = questionId != nullptr ? &question : nullptr;
        VoteLedger &ledger = VoteLedger::instance();
        const VoteLedger::Counts found
            = take ? ledger.take(sessionId, which) : ledger.counts(sessionId, which);
        *counts = GatewayVoteCounts { clamped(found.held), clamped(found.kept), clamped(found.notCounted),
            clamped(found.maybeNotCounted) };
        return 1;
    });
}

} // namespace

extern "C" {

bool API_isGatewayConnected(void)
{
    return guarded(false, [] {
        // A station already open is only asked whether it is still there. If it was pulled out,
        // closing it ends the session but leaves the vote handler with its votes, and this call
        // returns false without looking for another; the next call enumerates.
        if (m_stationConnected && m_stationOpen && m_stationHandle != nullptr) {
            if (movira_station_is_connected(m_stationHandle))
                return true;
            closeStation();
            return false;
        }
        if (m_stationInfo != nullptr) {
            movira_station_enumerate_free(m_stationInfo);
            m_stationInfo = nullptr;
        }
        m_stationInfo = movira_station_enumerate();
        if (m_stationInfo == nullptr || m_stationInfo->count == 0)
            return false;
        // With several stations attached, the first in the list is used.
        m_stationId = m_stationInfo->first;
        m_stationConnected = true;
        return true;
    });
}

int API_sessionStart(int sessionType, const char *sessionId, const char *sessionOther, const char *frequency,
    const char *server, const char *instructorRemoteId)
{
    // The result is -1 for a null text (instructorRemoteId may be null), 0 for a type outside 1 to
    // 3, a session already running or an exception, else 1, even when no station could be opened.
    return guarded(0, [&] {
        if (sessionId == nullptr || sessionOther == nullptr || frequency == nullptr || server == nullptr) {
            reportInvalidParameter("API_sessionStart");
            return -1;
        }
        if (sessionType < 1 || sessionType > 3 || m_sessionActive)
            return 0;
        // Done before the mutex is taken, so no thread is joined while it is held; API_cleanup
        // joins after its unlock to the same effect.
        VoteHandler::joinEndedThreads();
        {
            Poco::Mutex::ScopedLock lock(m_cleanup_mutex);
            // A station left open (by a frequency check) holds an older vote handler, or
            // none, as its event user data: reopen it below with the new one.
            closeStation();
            // The session's values are set after closeStation, which clears the id, the type and
            // the active flag; assigned earlier, they would be lost.
            m_remoteId = instructorRemoteId ? instructorRemoteId : "";
            m_freq = frequency;
            m_sessionType = sessionType;
            m_sessionId = sessionId;
            VoteJournal::instance().remember(m_sessionId);
            m_sessionOther = sessionOther;
            m_serverURL = server;
            m_sessionActive = true;
            // With the station closed above, this call only enumerates and can't end the session
            // just begun.
            if (!m_stationConnected)
                API_isGatewayConnected();
            // The same session again (a station pulled out and plugged in again, the session pushed once
            // more after a reconnect): its handler still holds what the station took, maybe a batch waiting
            // to be posted again, and goes on with it. Stopping it would give those votes up.
            if (g_voteHandler == nullptr
                || !g_voteHandler->serves(
                    m_sessionType, m_sessionId, m_sessionOther, m_serverURL, g_clickerMessage_callback)) {
                shutdownVoteHandler();
                auto *handler = new VoteHandler(
                    m_sessionType, m_sessionId, m_sessionOther, m_serverURL, g_clickerMessage_callback);
                // Published before openStation runs below, which hands g_voteHandler to the
                // station as event user data.
                g_voteHandler = handler;
                // Comes before start(), so the thread begins with the last known question type;
                // the null leaves the handler's own question id alone.
                handler->setQuestion(nullptr, m_questionType);
                handler->start();
            }
        }
        if (m_stationConnected && !m_stationOpen)
            openStation();
        if (!m_stationOpen)
            return 1;
        // Frequency before login, since the station doesn't change channel while in login.
        setFrequency(m_freq);
        enableLogin();
        return 1;
    });
}

void API_sessionStop()
{
    guarded([] {
        // A station pulled out closed the session, but its vote handler still holds what it took.
        if (!m_sessionActive && g_voteHandler == nullptr)
            return;
        Poco::Mutex::ScopedLock lock(m_cleanup_mutex);
        forgetSession();
        showIdleLines();
        // The station closes before the vote handler goes: it holds the handler as the
        // user data of its events.
        closeStation();
        shutdownVoteHandler();
    });
}

int API_sessionLeave(void)
{
    return guarded(0, [] {
        // A station pulled out closed the session, but its vote handler still holds what it took.
        if (!m_sessionActive && g_voteHandler == nullptr)
            return 0;
        Poco::Mutex::ScopedLock lock(m_cleanup_mutex);
        forgetSession();
        showIdleLines();
        // No vote comes after the station is closed: everything it took is in the handler now.
        closeStation();
        // leave() has to run after the close, when no more votes arrive, and before the shutdown,
        // which drops the handler. Its count is the result, capped at the int range below.
        long kept = 0;
        if (g_voteHandler != nullptr)
            kept = g_voteHandler->leave();
        shutdownVoteHandler();
        return static_cast<int>(std::min<long>(kept, std::numeric_limits<int>::max()));
    });
}

int API_keptVotes(const char *sessionId)
{
    return guarded(0, [&] {
        return static_cast<int>(
            std::min<long>(KeptBatches::instance().votes(sessionId), std::numeric_limits<int>::max()));
    });
}

int API_keptBatches(const char *sessionId, char *buffer, int size)
{
    // Returns the full length without the NUL, so a result of size or more means the text was cut:
    // 100 bytes with a size of 64 copies 63 and returns 100. A null buffer or a size of 0 asks for
    // the length alone.
    return guarded(-1, [&] {
        const std::string text = KeptBatches::instance().json(sessionId);
        if (buffer != nullptr && size > 0) {
            const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
            std::memcpy(buffer, text.data(), length);
            buffer[length] = '\0';
        }
        return static_cast<int>(std::min<size_t>(text.size(), std::numeric_limits<int>::max()));
    });
}

int API_sendKeptBatch(
    const char *sessionId, const char *server, const char *batchId, const char *body, int votes)
{
    // Gives -1 for a null argument, a negative vote count, an empty batch id or an exception, 0
    // when the kept batches didn't take it, and 1 when they did. The question id is read out of
    // body, so the caller doesn't pass it.
    return guarded(-1, [&] {
        if (sessionId == nullptr || server == nullptr || batchId == nullptr || body == nullptr || votes < 0
            || *batchId == '\0') {
            reportInvalidParameter("API_sendKeptBatch");
            return -1;
        }
        return KeptBatches::instance().add({ sessionId, server,
                                               VoteBatch { batchId, body, static_cast<size_t>(votes),
                                                   VoteHandler::questionIdOf(body) } },
                   false)
            ? 1
            : 0;
    });
}

void API_setVoteJournal(const char *folder)
{
    guarded([&] { VoteJournal::instance().setFolder(folder != nullptr ? folder : ""); });
}

void API_forgetVoteJournal(const char *sessionId)
{
    guarded([&] {
        if (sessionId == nullptr) {
            reportInvalidParameter("API_forgetVoteJournal");
            return;
        }
        VoteJournal::instance().forget(sessionId);
    });
}

int API_takeVoteJournalTrouble(void)
{
    // Other leaves the switch, so it and a value without a case report the general write failure.
    // An exception counts as fine.
    return guarded(GATEWAY_JOURNAL_FINE, [] {
        switch (VoteJournal::instance().takeTrouble()) {
        case VoteJournal::Trouble::None:
            return GATEWAY_JOURNAL_FINE;
        case VoteJournal::Trouble::DiskFull:
            return GATEWAY_JOURNAL_DISK_FULL;
        case VoteJournal::Trouble::ReadOnly:
            return GATEWAY_JOURNAL_READ_ONLY;
        case VoteJournal::Trouble::Other:
            break;
        }
        return GATEWAY_JOURNAL_CANNOT_WRITE;
    });
}

int API_journalBatches(const char *sessionId, char *buffer, int size)
{
    return guarded(-1, [&] {
        if (sessionId == nullptr) {
            reportInvalidParameter("API_journalBatches");
            return -1;
        }
        // The lengths work as in API_keptBatches; an absent text gives -1 and so stays apart from
        // one that is empty, which gives 0.
        const std::optional<std::string> read = VoteJournal::instance().unanswered(sessionId);
        if (!read)
            return -1;
        const std::string &text = *read;
        if (buffer != nullptr && size > 0) {
            const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
            std::memcpy(buffer, text.data(), length);
            buffer[length] = '\0';
        }
        return static_cast<int>(std::min<size_t>(text.size(), std::numeric_limits<int>::max()));
    });
}

int API_readJournalBatches(
    const char *sessionId, void (*take)(void *context, const char *text, size_t length), void *context)
{
    return guarded(-1, [&] {
        if (sessionId == nullptr || take == nullptr) {
            reportInvalidParameter("API_readJournalBatches");
            return -1;
        }
        // Reads once and hands over the whole text, where asking API_journalBatches for the length
        // and then for the text reads twice and may find it changed in between.
        const std::optional<std::string> read = VoteJournal::instance().unanswered(sessionId);
        if (!read)
            return -1;
        // The text belongs to read and goes when this call ends, so take has to copy what it wants
        // to keep.
        take(context, read->c_str(), read->size());
        return 0;
    });
}

int API_pendingVotes(void)
{
    return guarded(0, [] {
        return g_voteHandler != nullptr ? static_cast<int>(std::max(0L, g_voteHandler->pendingVotes())) : 0;
    });
}

bool API_votesDelayed(void)
{
    return guarded(false, [] { return g_voteHandler != nullptr && g_voteHandler->delayed(); });
}

int API_votesNotCounted(void)
{
    // A static count, so it can be asked for with no session and no handler, unlike
    // API_pendingVotes.
    return guarded(0, [] {
        return static_cast<int>(
            std::min<long>(VoteHandler::votesNotCounted(), std::numeric_limits<int>::max()));
    });
}

int API_votesMaybeNotCounted(void)
{
    return guarded(0, [] {
        return static_cast<int>(
            std::min<long>(VoteHandler::votesMaybeNotCounted(), std::numeric_limits<int>::max()));
    });
}

int API_votesFinishing(void)
{
    return guarded(0, [] {
        return static_cast<int>(
            std::min<long>(VoteHandler::votesFinishing(), std::numeric_limits<int>::max()));
    });
}

int API_voteCounts(const char *sessionId, const char *questionId, GatewayVoteCounts *counts)
{
    return writeVoteCounts(sessionId, questionId, counts, false);
}

int API_takeVotesNotCounted(const char *sessionId, const char *questionId, GatewayVoteCounts *untold)
{
    return writeVoteCounts(sessionId, questionId, untold, true);
}

void API_pollStart(const char *, const char *questionId, unsigned short questionType)
{
    guarded([&] {
        if (questionId == nullptr) {
            reportInvalidParameter("API_pollStart");
            return;
        }
        if (!readyToStart("API_pollStart : Invalid attempt to start polling"))
            return;
        // The question is set before voting opens, so the first vote already belongs to it. If a
        // poll is still running, enterMode does nothing and just the question changes.
        switch (questionType) {
        // Type 0 is stored as 1, so the vote handler sees one number for multiple choice.
        case 0:
        case 1:
            setCurrentQuestion(questionId, 1);
            enableVoting(MOVIRA_VOTING_MODE_MULTIPLE_CHOICE);
            break;
        case 2:
            setCurrentQuestion(questionId, 2);
            enableVoting(MOVIRA_VOTING_MODE_NUMERIC);
            break;
        case 3:
        case 4:
            // Both use the station's text mode, but the type is kept as given, so 3 and 4 stay
            // distinct for the vote handler.
            setCurrentQuestion(questionId, questionType);
            enableVoting(MOVIRA_VOTING_MODE_TEXT);
            break;
        case 5:
            // Target questions are answered on screens, not with clickers.
            setCurrentQuestion(questionId, 5);
            disableVoting();
            break;
        default:
            // An unknown type changes the question id alone: the old type is passed back and the
            // station's mode isn't touched.
            setCurrentQuestion(questionId, m_questionType);
            break;
        }
    });
}

int API_pollStop()
{
    guarded([] {
        if (!m_sessionActive)
            return;
        // Voting ends before the closing line is written; without a session neither happens, and
        // the result is 0 either way.
        disableVoting();
        showPollStopLine();
    });
    return 0;
}

void API_quizStart(const char *, unsigned short numQuestions)
{
    guarded([&] {
        if (numQuestions == 0) {
            reportInvalidParameter("API_quizStart", " - numQuestions");
            return;
        }
        if (!readyToStart("API_quizStart : Invalid attempt to start quizzing"))
            return;
        // Null keeps the current question id; only the type changes, to 1.
        setCurrentQuestion(nullptr, 1);
        enableQuizzing(MOVIRA_QUIZZING_MODE_TEXT, numQuestions);
    });
}

int API_quizStop()
{
    guarded([] {
        if (!m_sessionActive)
            return;
        disableQuizzing();
        showQuizStopLine();
    });
    return 0;
}

void API_init(void)
{
    // Resets memory only: the station isn't contacted and a running session isn't ended.
    clearDisplay();
    m_firmwareVersion = movira_fw_rev {};
}

int API_getFirmwareVersion(char *buffer, int size)
{
    return guarded(0, [&] {
        if (buffer == nullptr) {
            reportInvalidParameter("API_getFirmwareVersion");
            return -1;
        }
        // A size of 0 or less leaves no room, not even for the NUL.
        if (size <= 0)
            return 0;
        if (!m_stationConnected)
            API_isGatewayConnected();
        // Becomes true only if the open below succeeded, so the close further down undoes exactly
        // what was opened here and leaves a station that was already open alone.
        bool openedHere = false;
        if (m_stationConnected && !m_stationOpen) {
            openStation();
            openedHere = m_stationOpen;
        }
        char text[kMessageMax] = "Base Not Connected";
        // Taken before the station is closed again, because the result depends on it: 1 when the
        // text comes from the station, 0 for "Base Not Connected".
        const bool fromStation = m_stationOpen && m_stationHandle != nullptr;
        if (fromStation) {
            // A 900 MHz base gives its baseband version, a 2.4 GHz one its USB version.
            if (m_firmwareVersion.kind == MOVIRA_FIRMWARE_900MHZ)
                std::snprintf(text, sizeof text, "%u.%02u", m_firmwareVersion.baseband_major,
                    m_firmwareVersion.baseband_minor);
            else if (m_firmwareVersion.kind == MOVIRA_FIRMWARE_2_4GHZ)
                std::snprintf(
                    text, sizeof text, "%u.%02u", m_firmwareVersion.usb_major, m_firmwareVersion.usb_minor);
            else
                std::snprintf(text, sizeof text, "?.?");
        }
        if (openedHere) {
            // Only the station closes again: a session that runs without it goes on.
            logStatus("API_getFirmwareVersion", movira_station_close(m_stationHandle));
            m_stationHandle = nullptr;
            m_stationOpen = false;
        }
        copyText(text, buffer, static_cast<size_t>(size));
        return fromStation ? 1 : 0;
    });
}

void API_setFrequency(const char *frequency)
{
    guarded([&] {
        if (frequency == nullptr) {
            reportInvalidParameter("API_setFrequency");
            return;
        }
        if (!m_stationOpen || m_stationHandle == nullptr || std::strlen(frequency) != 2)
            return;
        // The station changes channel only outside voting and login.
        const int state = stationState();
        if (state == MOVIRA_STATE_VOTING) {
            // The gateway's flag has to follow the station here, or the next enterMode would take
            // voting as still on; the vote thread is woken to send what it holds. The mode left
            // isn't entered again here.
            if (logStatus("API_setFrequency", movira_state_exit_voting(m_stationHandle, 0, 0, 0, 0))) {
                m_pollingActive = false;
                wakeVoteThread();
            }
        } else if (state == MOVIRA_STATE_LOGIN) {
            logStatus("API_setFrequency", movira_state_exit_login(m_stationHandle));
        }
        m_freq = frequency;
        setFrequency(m_freq);
    });
}

void API_getFrequency(char *buffer, int size)
{
    guarded([&] {
        if (buffer == nullptr) {
            reportInvalidParameter("API_getFrequency");
            return;
        }
        if (size <= 0 || !m_stationOpen || m_stationHandle == nullptr)
            return;
        MoviraConfigParam param = configParam(MOVIRA_CONFIG_FREQUENCY, "");
        if (logStatus("API_getFrequency", movira_config_get(m_stationHandle, &param, 1)))
            copyText(std::string_view(param.value, strnlen(param.value, sizeof param.value)), buffer,
                static_cast<size_t>(size));
        else
            copyText("??", buffer, static_cast<size_t>(size));
    });
}

void API_checkFrequency(const char *frequency, FrequencyCheckCallback callback)
{
    guarded([&] {
        if (frequency == nullptr) {
            reportInvalidParameter("API_checkFrequency");
            return;
        }
        if (callback == nullptr)
            return;
        if (!m_stationConnected)
            API_isGatewayConnected();
        if (m_stationConnected && !m_stationOpen)
            openStation();
        if (!m_stationOpen || m_stationHandle == nullptr || std::strlen(frequency) != 2)
            return;
        m_freq = frequency;
        if (stationState() != MOVIRA_STATE_IDLE) {
            callback(GATEWAY_STATION_NOT_IDLE);
            return;
        }
        // Stored before the check starts, because the station's thread may deliver the answer
        // before the call below returns.
        g_freq_callback = callback;
        // The first character goes into the low byte: "AB" is 0x41 and 0x42 and gives 0x4241. The
        // casts to uint8_t keep a negative char from spreading its sign bits.
        const auto value = static_cast<uint16_t>(
            static_cast<uint8_t>(frequency[0]) | (static_cast<uint8_t>(frequency[1]) << 8));
        if (!logStatus("API_checkFrequency", movira_station_check_frequency(m_stationHandle, value)))
            callback(GATEWAY_CHECK_NOT_STARTED);
    });
}

void API_setWelcomeMessage(const char *text)
{
    guarded([&] {
        if (text == nullptr) {
            reportInvalidParameter("API_setWelcomeMessage");
            return;
        }
        if (*text == '\0' || !m_stationOpen || m_stationHandle == nullptr)
            return;
        // configParam cuts the text to 16 bytes without splitting a character; an empty text was
        // ignored above.
        const MoviraConfigParam param = configParam(MOVIRA_CONFIG_WELCOME_MESSAGE, text);
        logStatus("API_setWelcomeMessage", movira_config_set(m_stationHandle, &param, 1));
    });
}

void API_cleanup(void)
{
    guarded([] {
        // Waits at most two seconds for a session call that holds the mutex, then gives up and
        // changes nothing, so process exit can't hang on this lock.
        if (!m_cleanup_mutex.tryLock(kCleanupWaitMilliseconds))
            return;
        // Its own guard makes sure the unlock is reached even when cleanupStation throws.
        guarded(cleanupStation);
        m_cleanup_mutex.unlock();
        VoteHandler::joinEndedThreads();
    });
}

void API_registerError(GatewayErrorCallback callback)
{
    std::atomic_ref<GatewayErrorCallback>(g_error_callback).store(callback);
}

void API_registerInstructorCallback(InstructorKeyCallback callback)
{
    g_instructor_callback = callback;
}

void API_registerClickerMessageCallback(ClickerMessageCallback callback)
{
    // API_sessionStart passes this to serves() and to the vote handler's constructor, so a change
    // made here counts from the next session start.
    g_clickerMessage_callback = callback;
}

void MOCK_clickerEvent(const MoviraEventData *event)
{
    stationEventCallback(g_voteHandler, nullptr, event);
}

int MOCK_waitForGatewayThreads(int milliseconds)
{
    return guarded(0, [&] { return VoteHandler::waitForVoteThreads(std::max(0, milliseconds)) ? 1 : 0; });
}

int MOCK_waitForVoteJournal(int milliseconds)
{
    return guarded(
        0, [&] { return VoteJournal::instance().waitForVotesWritten(std::max(0, milliseconds)) ? 1 : 0; });
}

int MOCK_voteJournalWriteFailures(void)
{
    return VoteJournal::instance().failedWrites();
}

int MOCK_voteJournalWaitingRecords(void)
{
    return guarded(0, [] { return static_cast<int>(VoteJournal::instance().waitingRecords()); });
}

int MOCK_voteJournalRetriesFailed(void)
{
    return VoteJournal::instance().failedRetries();
}

int MOCK_voteJournalSyncs(int batchRecordsOnly)
{
    return batchRecordsOnly != 0 ? VoteJournal::instance().batchSyncs() : VoteJournal::instance().syncs();
}

void MOCK_setVoteJournalSync(int (*sync)(int fd))
{
    VoteJournal::setSyncForTests(sync);
}

void MOCK_setPassTakenHook(void (*hook)(void))
{
    VoteHandler::setPassTakenHook(hook);
}

void MOCK_setRetryPauseHook(void (*hook)(int milliseconds, bool delayed))
{
    VoteHandler::setRetryPauseHook(hook);
}

void MOCK_setRetryPauses(int first, int cap)
{
    VoteHandler::setRetryPauses(first, cap);
}

void MOCK_setLeaveWaitsForPassHook(void (*hook)(void))
{
    VoteHandler::setLeaveWaitsForPassHook(hook);
}

} // extern "C"

namespace {

// A process that ends with a session open stops the station's events and lets the vote
// thread finish its last pass before the libraries it uses go away.
struct GatewayTeardown {
    // g_teardown is the last object defined in this file, so its destructor runs before those of
    // the strings and the mutex above, which API_cleanup still uses.
    GatewayTeardown() { preparePosting(); }
    ~GatewayTeardown()
    {
        // The order matters: the station closes first, so no further votes come in; then the kept
        // batches and the journal stop, and only then are the vote threads waited for.
        API_cleanup();
        KeptBatches::instance().stop();
        // The station is closed: the votes it handed over go to the disk now, without waiting for more.
        VoteJournal::instance().stop();
        // Up to 3 s for the normal end, then at most 2 s more once the connections are cut.
        if (VoteHandler::waitForVoteThreads(kExitWaitMilliseconds))
            return;
        // A post still waiting for the service would outlive the network library's globals, which go right
        // after this. Its connection is cut now, as the process's end would cut it (what was kept for the
        // service stays kept), and its thread ends before them.
        cutPostsUnderWay();
        VoteHandler::waitForVoteThreads(kCutWaitMilliseconds);
    }
} g_teardown;

} // namespace
