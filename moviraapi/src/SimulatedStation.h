#pragma once
// The one simulated base station of the process: what it holds, its state machine and
// the thread that delivers its events. The C functions of the station interface and of
// the control interface are thin wrappers over it.

#include "moviraapi.h"
#include "moviraapi_control.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace movira {

class SimulatedStation {
public:
    static SimulatedStation &instance();

    // Station interface.
    movira_station_list *enumerate();
    void enumerateFree(movira_station_list *list);
    movira_status open(movira_event_handler handler, void *userData, MoviraStationHandle_ **handle,
        const movira_station_id &id);
    movira_status close(MoviraStationHandle_ *handle);
    bool isConnected(MoviraStationHandle_ *handle);
    movira_status firmware(MoviraStationHandle_ *handle, movira_fw_rev *rev);
    movira_status checkFrequency(MoviraStationHandle_ *handle, uint16_t value);
    int state(MoviraStationHandle_ *handle);
    movira_status enterLogin(MoviraStationHandle_ *handle, const movira_remote_id *remote);
    movira_status exitLogin(MoviraStationHandle_ *handle);
    movira_status enterVoting(MoviraStationHandle_ *handle, int mode);
    movira_status exitVoting(MoviraStationHandle_ *handle);
    movira_status enterQuizzing(MoviraStationHandle_ *handle, int mode, uint16_t questionCount);
    movira_status exitQuizzing(MoviraStationHandle_ *handle);
    movira_status configSet(MoviraStationHandle_ *handle, const MoviraConfigParam *params, uint32_t count);
    movira_status configGet(MoviraStationHandle_ *handle, MoviraConfigParam *params, uint32_t count);

    // Control interface.
    void reset();
    void plug();
    void unplug();
    bool isPlugged();
    bool isOpen();
    void setFirmware(const movira_fw_rev &rev);
    void setFrequencyClear(bool clear);
    // Student presses pass only in the state that takes them (see takesPress); the rest of
    // what a test injects is queued as it stands. Results, one per event, are optional.
    size_t inject(const MoviraEventData *events, size_t count, movira_control_injection *results = nullptr);
    // Queues the events as they stand, whatever the state.
    size_t deliverAsIs(const MoviraEventData *events, size_t count);
    bool waitDelivered(int timeoutMs);
    void setDeliveryObserver(void (*observer)(void *, const MoviraEventData *, int), void *context);
    void failNext(const std::string &operation, const movira_status &status);
    int controlState();
    int votingMode();
    int quizzingMode();
    int quizQuestionCount();
    std::string configValue(int param);
    std::vector<std::string> calls();
    void clearCalls();

private:
    // One opening of the station: its handle, handler and event queue. Shared with its
    // delivery thread, which may outlive the opening when the station is closed from
    // inside the handler.
    struct Opening {
        MoviraStationHandle_ *handle = nullptr;
        movira_event_handler handler = nullptr;
        void *userData = nullptr;
        std::deque<MoviraEventData> events;
        bool delivering = false;
        bool stop = false;
        std::thread thread;
    };

    SimulatedStation() = default;
    void deliver(std::shared_ptr<Opening> opening);
    // Under m_mutex: logs the call and answers whether a failure was queued for it.
    bool takeFailure(const std::string &call, movira_status *status);
    // Under m_mutex: the status for a call on handle when the station can't take it.
    bool refuse(MoviraStationHandle_ *handle, movira_status *status) const;
    void closeOpening(std::unique_lock<std::mutex> &lock);
    // Under m_mutex: voting or quizzing begins from idle or login; leaving returns there.
    movira_status enterMode(int state);
    movira_status leaveMode(MoviraStationHandle_ *handle, const char *call, int state);
    void queueEvent(const MoviraEventData &event);
    // Under m_mutex: whether the radio passes this event on in the present state.
    bool takesPress(const MoviraEventData &event) const;
    // Queues events for delivery; as presses, only those the present state takes.
    size_t queueEvents(
        const MoviraEventData *events, size_t count, bool asPresses, movira_control_injection *results);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_plugged = false;
    movira_fw_rev m_firmware {};
    bool m_frequencyClear = true;
    std::shared_ptr<Opening> m_opening;
    uint64_t m_openings = 0;
    int m_state = MOVIRA_STATE_IDLE;
    int m_stateBeforeMode = MOVIRA_STATE_IDLE;
    int m_votingMode = -1;
    int m_quizzingMode = -1;
    int m_quizQuestionCount = 0;
    std::string m_config[MOVIRA_CONFIG_PARAM_COUNT];
    std::vector<std::string> m_calls;
    std::map<std::string, movira_status> m_failures;
    void (*m_observer)(void *, const MoviraEventData *, int) = nullptr;
    void *m_observerContext = nullptr;
};

} // namespace movira
