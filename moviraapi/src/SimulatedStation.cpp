#include "SimulatedStation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace movira {

namespace {

    constexpr uint16_t kVendorId = 0x1881;
    constexpr uint16_t kProductId = 0x0150;
    constexpr uint32_t kSerial = 1;
    constexpr const char *kPath = "sim:movira-base-station/1";
    constexpr movira_fw_rev kDefaultFirmware { MOVIRA_FIRMWARE_900MHZ, 1, 4, 2, 10 };
    constexpr const char *kDefaultFrequency = "AA";

    movira_status success()
    {
        return movira_status { MOVIRA_STATUS_SUCCESS, MOVIRA_ERROR_NONE, 0 };
    }

    movira_status failure(movira_error error)
    {
        return movira_status { MOVIRA_STATUS_FAILURE, static_cast<uint32_t>(error), 0 };
    }

    movira_station_id plugDescriptor()
    {
        movira_station_id id {};
        id.vendor_id = kVendorId;
        id.product_id = kProductId;
        id.serial = kSerial;
        std::snprintf(id.path, sizeof id.path, "%s", kPath);
        return id;
    }

    bool sameStation(const movira_station_id &a, const movira_station_id &b)
    {
        return a.vendor_id == b.vendor_id && a.product_id == b.product_id && a.serial == b.serial
            && std::strncmp(a.path, b.path, sizeof a.path) == 0;
    }

    bool isFrequencyLetter(char c)
    {
        return c >= 'A' && c <= 'D';
    }

    // A value field holds a NUL-terminated text of at most 16 bytes.
    bool readValue(const MoviraConfigParam &param, std::string *value)
    {
        const size_t length = strnlen(param.value, sizeof param.value);
        if (length == sizeof param.value || length > MOVIRA_CONFIG_VALUE_MAX)
            return false;
        value->assign(param.value, length);
        return true;
    }

    int paramIndex(const MoviraConfigParam &param)
    {
        if (strnlen(param.name, sizeof param.name) == sizeof param.name)
            return -1;
        for (int i = 0; i < MOVIRA_CONFIG_PARAM_COUNT; ++i) {
            if (std::strcmp(param.name, MoviraConfigParamConsts[i]) == 0)
                return i;
        }
        return -1;
    }

    std::string quoted(const std::string &text)
    {
        return "\"" + text + "\"";
    }

} // namespace

SimulatedStation &SimulatedStation::instance()
{
    // Never destroyed: a delivery thread left running at exit must still find it.
    static SimulatedStation *station = [] {
        auto *s = new SimulatedStation;
        s->m_firmware = kDefaultFirmware;
        s->m_config[MOVIRA_CONFIG_FREQUENCY] = kDefaultFrequency;
        return s;
    }();
    return *station;
}

bool SimulatedStation::takeFailure(const std::string &call, movira_status *status)
{
    m_calls.push_back(call);
    const std::string operation = call.substr(0, call.find(' '));
    auto it = m_failures.find(operation);
    if (it == m_failures.end())
        return false;
    *status = it->second;
    m_failures.erase(it);
    return true;
}

bool SimulatedStation::refuse(MoviraStationHandle_ *handle, movira_status *status) const
{
    if (!m_opening || m_opening->handle != handle || handle == nullptr) {
        *status = failure(MOVIRA_ERROR_BAD_HANDLE);
        return true;
    }
    if (!m_plugged) {
        *status = failure(MOVIRA_ERROR_NOT_CONNECTED);
        return true;
    }
    return false;
}

movira_station_list *SimulatedStation::enumerate()
{
    std::lock_guard lock(m_mutex);
    movira_status ignored;
    if (takeFailure("movira_station_enumerate", &ignored) || !m_plugged)
        return nullptr;
    auto *list = new movira_station_list {};
    list->count = 1;
    list->first = plugDescriptor();
    return list;
}

void SimulatedStation::enumerateFree(movira_station_list *list)
{
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back("movira_station_enumerate_free");
    }
    delete list;
}

movira_status SimulatedStation::open(
    movira_event_handler handler, void *userData, MoviraStationHandle_ **handle, const movira_station_id &id)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_station_open", &status))
        return status;
    if (handler == nullptr || handle == nullptr)
        return failure(MOVIRA_ERROR_BAD_PARAMETER);
    if (!m_plugged || !sameStation(id, plugDescriptor()))
        return failure(MOVIRA_ERROR_NOT_FOUND);
    if (m_opening)
        return failure(MOVIRA_ERROR_ALREADY_OPEN);

    auto opening = std::make_shared<Opening>();
    // Handles are never reused, so a stale one is always told apart from the open one.
    opening->handle = reinterpret_cast<MoviraStationHandle_ *>(uintptr_t { 0x10000 } + (++m_openings) * 16);
    opening->handler = handler;
    opening->userData = userData;
    m_opening = opening;
    m_state = MOVIRA_STATE_IDLE;
    m_stateBeforeMode = MOVIRA_STATE_IDLE;
    opening->thread = std::thread([this, opening] { deliver(opening); });
    *handle = opening->handle;
    return success();
}

void SimulatedStation::deliver(std::shared_ptr<Opening> opening)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return opening->stop || !opening->events.empty(); });
        if (opening->stop)
            break;
        const MoviraEventData event = opening->events.front();
        opening->events.pop_front();
        opening->delivering = true;
        auto *observer = m_observer;
        void *context = m_observerContext;
        lock.unlock();
        if (observer)
            observer(context, &event, 0);
        opening->handler(opening->userData, opening->handle, &event);
        if (observer)
            observer(context, &event, 1);
        lock.lock();
        opening->delivering = false;
        m_changed.notify_all();
    }
    opening->delivering = false;
    m_changed.notify_all();
}

void SimulatedStation::closeOpening(std::unique_lock<std::mutex> &lock)
{
    std::shared_ptr<Opening> opening = std::move(m_opening);
    m_opening.reset();
    m_state = MOVIRA_STATE_IDLE;
    m_stateBeforeMode = MOVIRA_STATE_IDLE;
    if (!opening)
        return;
    opening->stop = true;
    opening->events.clear();
    m_changed.notify_all();
    lock.unlock();
    // Closing from inside the handler can't wait for itself; the thread ends when the
    // handler returns and delivers nothing more.
    if (opening->thread.get_id() == std::this_thread::get_id())
        opening->thread.detach();
    else
        opening->thread.join();
    lock.lock();
}

movira_status SimulatedStation::close(MoviraStationHandle_ *handle)
{
    std::unique_lock lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_station_close", &status))
        return status;
    if (!m_opening || m_opening->handle != handle || handle == nullptr)
        return failure(MOVIRA_ERROR_BAD_HANDLE);
    closeOpening(lock);
    return success();
}

bool SimulatedStation::isConnected(MoviraStationHandle_ *handle)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_station_is_connected", &status))
        return false;
    return !refuse(handle, &status);
}

movira_status SimulatedStation::firmware(MoviraStationHandle_ *handle, movira_fw_rev *rev)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_station_fw_rev_get", &status) || refuse(handle, &status))
        return status;
    if (rev == nullptr)
        return failure(MOVIRA_ERROR_BAD_PARAMETER);
    *rev = m_firmware;
    return success();
}

movira_status SimulatedStation::checkFrequency(MoviraStationHandle_ *handle, uint16_t value)
{
    std::lock_guard lock(m_mutex);
    char call[64];
    std::snprintf(call, sizeof call, "movira_station_check_frequency value=0x%04X", value);
    movira_status status;
    if (takeFailure(call, &status) || refuse(handle, &status))
        return status;
    if (!isFrequencyLetter(static_cast<char>(value & 0xFF))
        || !isFrequencyLetter(static_cast<char>(value >> 8)))
        return failure(MOVIRA_ERROR_BAD_PARAMETER);
    if (m_state != MOVIRA_STATE_IDLE)
        return failure(MOVIRA_ERROR_BAD_STATE);
    MoviraEventData answer {};
    answer.kind = MOVIRA_EVENT_FREQ_CHECK_RESULT;
    answer.data.freq_check.freq_is_clear = m_frequencyClear ? 1 : 0;
    queueEvent(answer);
    return success();
}

int SimulatedStation::state(MoviraStationHandle_ *handle)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_state_get", &status) || refuse(handle, &status))
        return -1;
    return m_state;
}

movira_status SimulatedStation::enterLogin(MoviraStationHandle_ *handle, const movira_remote_id *remote)
{
    std::lock_guard lock(m_mutex);
    char call[64] = "movira_state_enter_login remote=none";
    if (remote) {
        std::snprintf(call, sizeof call, "movira_state_enter_login remote=%02X%02X%02X%02X", remote->bytes[0],
            remote->bytes[1], remote->bytes[2], remote->bytes[3]);
    }
    movira_status status;
    if (takeFailure(call, &status) || refuse(handle, &status))
        return status;
    if (m_state == MOVIRA_STATE_LOGIN)
        return failure(MOVIRA_ERROR_BAD_STATE);
    m_state = MOVIRA_STATE_LOGIN;
    m_stateBeforeMode = MOVIRA_STATE_LOGIN;
    return success();
}

movira_status SimulatedStation::exitLogin(MoviraStationHandle_ *handle)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_state_exit_login", &status) || refuse(handle, &status))
        return status;
    if (m_state != MOVIRA_STATE_LOGIN)
        return failure(MOVIRA_ERROR_BAD_STATE);
    m_state = MOVIRA_STATE_IDLE;
    m_stateBeforeMode = MOVIRA_STATE_IDLE;
    return success();
}

movira_status SimulatedStation::enterVoting(MoviraStationHandle_ *handle, int mode)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure("movira_state_enter_voting mode=" + std::to_string(mode), &status)
        || refuse(handle, &status))
        return status;
    if (mode < MOVIRA_VOTING_MODE_MULTIPLE_CHOICE || mode > MOVIRA_VOTING_MODE_TEXT)
        return failure(MOVIRA_ERROR_BAD_PARAMETER);
    status = enterMode(MOVIRA_STATE_VOTING);
    if (status.code == MOVIRA_STATUS_SUCCESS)
        m_votingMode = mode;
    return status;
}

movira_status SimulatedStation::exitVoting(MoviraStationHandle_ *handle)
{
    return leaveMode(handle, "movira_state_exit_voting", MOVIRA_STATE_VOTING);
}

movira_status SimulatedStation::enterQuizzing(MoviraStationHandle_ *handle, int mode, uint16_t questionCount)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    const std::string call = "movira_state_enter_quizzing mode=" + std::to_string(mode)
        + " questions=" + std::to_string(questionCount);
    if (takeFailure(call, &status) || refuse(handle, &status))
        return status;
    if (mode < MOVIRA_QUIZZING_MODE_MULTIPLE_CHOICE || mode > MOVIRA_QUIZZING_MODE_TEXT || questionCount == 0)
        return failure(MOVIRA_ERROR_BAD_PARAMETER);
    status = enterMode(MOVIRA_STATE_QUIZZING);
    if (status.code == MOVIRA_STATUS_SUCCESS) {
        m_quizzingMode = mode;
        m_quizQuestionCount = questionCount;
    }
    return status;
}

movira_status SimulatedStation::exitQuizzing(MoviraStationHandle_ *handle)
{
    return leaveMode(handle, "movira_state_exit_quizzing", MOVIRA_STATE_QUIZZING);
}

movira_status SimulatedStation::enterMode(int state)
{
    if (m_state != MOVIRA_STATE_IDLE && m_state != MOVIRA_STATE_LOGIN)
        return failure(MOVIRA_ERROR_BAD_STATE);
    m_stateBeforeMode = m_state;
    m_state = state;
    return success();
}

movira_status SimulatedStation::leaveMode(MoviraStationHandle_ *handle, const char *call, int state)
{
    std::lock_guard lock(m_mutex);
    movira_status status;
    if (takeFailure(call, &status) || refuse(handle, &status))
        return status;
    if (m_state != state)
        return failure(MOVIRA_ERROR_BAD_STATE);
    m_state = m_stateBeforeMode;
    return success();
}

movira_status SimulatedStation::configSet(
    MoviraStationHandle_ *handle, const MoviraConfigParam *params, uint32_t count)
{
    std::lock_guard lock(m_mutex);
    std::string call = "movira_config_set";
    for (uint32_t i = 0; params && i < count; ++i) {
        call += ' ';
        call.append(params[i].name, strnlen(params[i].name, sizeof params[i].name));
        call += '=';
        call += quoted(std::string(params[i].value, strnlen(params[i].value, sizeof params[i].value)));
    }
    movira_status status;
    if (takeFailure(call, &status) || refuse(handle, &status))
        return status;
    if (params == nullptr || count == 0)
        return failure(MOVIRA_ERROR_BAD_PARAMETER);

    std::string values[MOVIRA_CONFIG_PARAM_COUNT];
    bool given[MOVIRA_CONFIG_PARAM_COUNT] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const int index = paramIndex(params[i]);
        if (index < 0 || params[i].type != MOVIRA_CONFIG_TYPE_TEXT || !readValue(params[i], &values[index]))
            return failure(MOVIRA_ERROR_BAD_PARAMETER);
        given[index] = true;
    }
    if (given[MOVIRA_CONFIG_FREQUENCY]) {
        const std::string &f = values[MOVIRA_CONFIG_FREQUENCY];
        if (f.size() != 2 || !isFrequencyLetter(f[0]) || !isFrequencyLetter(f[1]))
            return failure(MOVIRA_ERROR_BAD_PARAMETER);
        // The radio can't change channel while clickers are voting on it.
        if (m_state != MOVIRA_STATE_IDLE && m_state != MOVIRA_STATE_LOGIN)
            return failure(MOVIRA_ERROR_BAD_STATE);
    }
    for (int i = 0; i < MOVIRA_CONFIG_PARAM_COUNT; ++i) {
        if (given[i])
            m_config[i] = values[i];
    }
    return success();
}

movira_status SimulatedStation::configGet(
    MoviraStationHandle_ *handle, MoviraConfigParam *params, uint32_t count)
{
    std::lock_guard lock(m_mutex);
    std::string call = "movira_config_get";
    for (uint32_t i = 0; params && i < count; ++i) {
        call += ' ';
        call.append(params[i].name, strnlen(params[i].name, sizeof params[i].name));
    }
    movira_status status;
    if (takeFailure(call, &status) || refuse(handle, &status))
        return status;
    if (params == nullptr || count == 0)
        return failure(MOVIRA_ERROR_BAD_PARAMETER);
    for (uint32_t i = 0; i < count; ++i) {
        if (paramIndex(params[i]) < 0)
            return failure(MOVIRA_ERROR_BAD_PARAMETER);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const std::string &value = m_config[paramIndex(params[i])];
        std::memset(params[i].value, 0, sizeof params[i].value);
        std::memcpy(params[i].value, value.data(), std::min(value.size(), sizeof params[i].value - 1));
        params[i].type = MOVIRA_CONFIG_TYPE_TEXT;
    }
    return success();
}

void SimulatedStation::reset()
{
    std::unique_lock lock(m_mutex);
    m_plugged = false;
    closeOpening(lock);
    m_firmware = kDefaultFirmware;
    m_frequencyClear = true;
    m_votingMode = -1;
    m_quizzingMode = -1;
    m_quizQuestionCount = 0;
    for (auto &value : m_config)
        value.clear();
    m_config[MOVIRA_CONFIG_FREQUENCY] = kDefaultFrequency;
    m_calls.clear();
    m_failures.clear();
    m_observer = nullptr;
    m_observerContext = nullptr;
}

void SimulatedStation::plug()
{
    std::lock_guard lock(m_mutex);
    m_plugged = true;
}

void SimulatedStation::unplug()
{
    std::lock_guard lock(m_mutex);
    if (!m_plugged)
        return;
    m_plugged = false;
    if (m_opening) {
        m_opening->events.clear();
        MoviraEventData disconnected {};
        disconnected.kind = MOVIRA_EVENT_BASE_STATION_DISCONNECTED;
        queueEvent(disconnected);
    }
}

bool SimulatedStation::isPlugged()
{
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

bool SimulatedStation::isOpen()
{
    std::lock_guard lock(m_mutex);
    return m_opening != nullptr;
}

void SimulatedStation::setFirmware(const movira_fw_rev &rev)
{
    std::lock_guard lock(m_mutex);
    m_firmware = rev;
}

void SimulatedStation::setFrequencyClear(bool clear)
{
    std::lock_guard lock(m_mutex);
    m_frequencyClear = clear;
}

void SimulatedStation::queueEvent(const MoviraEventData &event)
{
    m_opening->events.push_back(event);
    m_changed.notify_all();
}

bool SimulatedStation::takesPress(const MoviraEventData &event) const
{
    // A keypad's answer reaches the station only while it listens for that kind of answer:
    // votes while voting is enabled, quiz answers while quizzing. Everything else (keys,
    // errors, the station's own reports) passes in any state.
    switch (event.kind) {
    case MOVIRA_EVENT_STUDENT_VOTE_STRING:
        return m_state == MOVIRA_STATE_VOTING;
    case MOVIRA_EVENT_STUDENT_QUIZ_ANSWER_STRING:
        return m_state == MOVIRA_STATE_QUIZZING;
    default:
        return true;
    }
}

size_t SimulatedStation::inject(
    const MoviraEventData *events, size_t count, movira_control_injection *results)
{
    return queueEvents(events, count, true, results);
}

size_t SimulatedStation::deliverAsIs(const MoviraEventData *events, size_t count)
{
    return queueEvents(events, count, false, nullptr);
}

size_t SimulatedStation::queueEvents(
    const MoviraEventData *events, size_t count, bool asPresses, movira_control_injection *results)
{
    std::lock_guard lock(m_mutex);
    const bool open = m_opening && m_plugged && events != nullptr;
    size_t queued = 0;
    for (size_t i = 0; events != nullptr && i < count; ++i) {
        movira_control_injection result = MOVIRA_CONTROL_INJECT_NOT_OPEN;
        if (open && (!asPresses || takesPress(events[i]))) {
            m_opening->events.push_back(events[i]);
            result = MOVIRA_CONTROL_INJECT_QUEUED;
            ++queued;
        } else if (open) {
            result = MOVIRA_CONTROL_INJECT_DROPPED;
        }
        if (results != nullptr)
            results[i] = result;
    }
    if (queued > 0)
        m_changed.notify_all();
    return queued;
}

bool SimulatedStation::waitDelivered(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
        [&] { return !m_opening || (m_opening->events.empty() && !m_opening->delivering); });
}

void SimulatedStation::setDeliveryObserver(
    void (*observer)(void *, const MoviraEventData *, int), void *context)
{
    std::lock_guard lock(m_mutex);
    m_observer = observer;
    m_observerContext = context;
}

void SimulatedStation::failNext(const std::string &operation, const movira_status &status)
{
    std::lock_guard lock(m_mutex);
    m_failures[operation] = status;
}

int SimulatedStation::controlState()
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

int SimulatedStation::votingMode()
{
    std::lock_guard lock(m_mutex);
    return m_votingMode;
}

int SimulatedStation::quizzingMode()
{
    std::lock_guard lock(m_mutex);
    return m_quizzingMode;
}

int SimulatedStation::quizQuestionCount()
{
    std::lock_guard lock(m_mutex);
    return m_quizQuestionCount;
}

std::string SimulatedStation::configValue(int param)
{
    std::lock_guard lock(m_mutex);
    if (param < 0 || param >= MOVIRA_CONFIG_PARAM_COUNT)
        return {};
    return m_config[param];
}

std::vector<std::string> SimulatedStation::calls()
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void SimulatedStation::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

} // namespace movira
