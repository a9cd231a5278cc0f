// What the gateway does with each event the station delivers, on the station's thread.

#include "GatewayState.h"
#include "VoteHandler.h"

#include <Poco/Base64Encoder.h>

#include <algorithm>
#include <sstream>

namespace {

// Keys of the instructor's remote and the macOS virtual key codes they stand for.
struct InstructorKey {
    int32_t stationKey;
    int code;
};
constexpr InstructorKey kInstructorKeys[] = {
    { 1, 0 }, { 2, 11 }, { 3, 8 }, { 4, 2 }, { 5, 14 }, // letters A to E
    { 129, 123 }, { 133, 123 }, // left arrow
    { 130, 124 }, { 134, 124 }, // right arrow
    { 131, 126 }, // up arrow
    { 132, 125 }, // down arrow
};

std::string errorPrefix(int32_t type)
{
    switch (type) {
    case MOVIRA_EVENT_DATA_ERROR_NONE:
        return {};
    case MOVIRA_EVENT_DATA_ERROR_PKT_CMD_UNKNOWN:
        return "MOVIRA_EVENT_DATA_ERROR_PKT_CMD_UNKNOWN: ";
    case MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_DUPLICATE:
        return "MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_DUPLICATE: ";
    case MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_MALFORMED:
        return "MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_MALFORMED: ";
    case MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_TIMEOUT:
        return "MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_TIMEOUT: ";
    case MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_OVERFLOW:
        return "MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_OVERFLOW: ";
    case MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_MALFORMED:
        return "MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_MALFORMED: ";
    default:
        return "MOVIRA_EVENT_DATA_ERROR_UNKNOWN: '" + std::to_string(type) + "': ";
    }
}

void reportStationError(const MoviraEventData &event)
{
    if (std::atomic_ref<GatewayErrorCallback>(g_error_callback).load() == nullptr)
        return;
    // The length field is the station's word; the data field holds 128 bytes at most.
    const uint32_t length = std::min<uint32_t>(event.data.error.error_data_len, MOVIRA_ERROR_DATA_MAX);
    std::ostringstream text;
    text << errorPrefix(event.data.error.error_type);
    Poco::Base64Encoder encoder(text);
    encoder.write(reinterpret_cast<const char *>(event.data.error.error_data), length);
    encoder.close();
    reportError(text.str().c_str());
}

void reportFrequency(int result)
{
    if (FrequencyCheckCallback callback = g_freq_callback.load())
        callback(result);
}

} // namespace

extern "C" void stationEventCallback(void *userData, MoviraStationHandle_ *, const MoviraEventData *event)
{
    if (event == nullptr)
        return;
    // A station opened while no session ran has no vote handler: its votes have nowhere
    // to go, but its other events still reach their callbacks.
    auto *handler = static_cast<VoteHandler *>(userData);
    guarded([&] {
        switch (event->kind) {
        case MOVIRA_EVENT_BASE_STATION_DISCONNECTED:
            reportFrequency(GATEWAY_STATION_DISCONNECTED);
            break;
        case MOVIRA_EVENT_FREQ_CHECK_RESULT:
            reportFrequency(
                event->data.freq_check.freq_is_clear ? GATEWAY_FREQUENCY_CLEAR : GATEWAY_FREQUENCY_BUSY);
            break;
        case MOVIRA_EVENT_ERROR:
            reportStationError(*event);
            break;
        case MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY:
            if (InstructorKeyCallback callback = g_instructor_callback.load()) {
                for (const InstructorKey &key : kInstructorKeys) {
                    if (key.stationKey == event->data.key.virt_key) {
                        callback(key.code);
                        break;
                    }
                }
            }
            break;
        case MOVIRA_EVENT_STUDENT_VOTE_STRING:
        case MOVIRA_EVENT_STUDENT_QUIZ_ANSWER_STRING:
            if (handler != nullptr)
                handler->enque(*event);
            break;
        case MOVIRA_EVENT_STUDENT_VIRT_KEY:
            // A student's key is an answer only to a multiple-choice question, or outside
            // voting and quizzing.
            if (handler != nullptr && (m_questionType.load() == 1 || !m_pollingActive.load()))
                handler->enque(*event);
            break;
        default:
            break;
        }
    });
}
