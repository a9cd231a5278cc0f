// The control interface's C functions, over the simulated station.
#include "SimulatedStation.h"
#include "moviraapi_control.h"

#include <algorithm>
#include <cstring>

using movira::SimulatedStation;

namespace {

// Returns the full length of the text however much of it fits, so a result of size or more tells
// the caller the copy was cut. A null buffer or a size of 0 only measures. With size 5,
// "Frequency" leaves "Freq" and a NUL in the buffer and returns 9.
size_t copyOut(const std::string &text, char *buffer, size_t size)
{
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the NUL. The size > 0 test above matters here: with 0, size - 1
        // would wrap to a huge number and lift the limit.
        const size_t n = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

// Copies text into a field, cut to fill it when it is too long (no terminating NUL then).
void fillText(char *field, size_t size, const char *text)
{
    // strnlen stops at the field's size, so a long text is neither read nor written beyond it.
    // Nothing is written after the copied characters, so a short text relies on the field having
    // been zeroed before.
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, size));
}

} // namespace

extern "C" {

void movira_control_reset(void)
{
    SimulatedStation::instance().reset();
}

void movira_control_plug(void)
{
    SimulatedStation::instance().plug();
}

void movira_control_unplug(void)
{
    SimulatedStation::instance().unplug();
}

bool movira_control_is_plugged(void)
{
    return SimulatedStation::instance().isPlugged();
}

bool movira_control_is_open(void)
{
    return SimulatedStation::instance().isOpen();
}

void movira_control_set_firmware(movira_fw_rev rev)
{
    SimulatedStation::instance().setFirmware(rev);
}

void movira_control_set_frequency_clear(bool clear)
{
    SimulatedStation::instance().setFrequencyClear(clear);
}

// Drops the per-event results; use movira_control_inject_one to learn what became of a press.
size_t movira_control_inject(const MoviraEventData *events, size_t count)
{
    return SimulatedStation::instance().inject(events, count);
}

// Skips the state check that inject makes, so a test can send a student press in a state that
// doesn't take it.
size_t movira_control_deliver(const MoviraEventData *events, size_t count)
{
    return SimulatedStation::instance().deliverAsIs(events, count);
}

movira_control_injection movira_control_inject_one(const MoviraEventData *event)
{
    // Preset because this is what the caller gets whenever inject writes no result. A null event
    // goes in with a count of 0, so it is never read.
    movira_control_injection result = MOVIRA_CONTROL_INJECT_NOT_OPEN;
    SimulatedStation::instance().inject(event, event != nullptr ? 1 : 0, &result);
    return result;
}

// Events reach the handler on the station's own thread, so a test has to wait here before it
// checks what the handler did.
bool movira_control_wait_delivered(int timeout_ms)
{
    return SimulatedStation::instance().waitDelivered(timeout_ms);
}

// The context is handed on as a plain pointer, so it must stay valid for as long as the observer
// may be called.
void movira_control_set_delivery_observer(movira_control_delivery_observer observer, void *context)
{
    SimulatedStation::instance().setDeliveryObserver(observer, context);
}

// The other makers start from this event and then fill in only the part of data that belongs to
// their kind.
MoviraEventData movira_control_make_event(int32_t kind, uint32_t timestamp)
{
    MoviraEventData event {};
    event.kind = kind;
    event.timestamp = timestamp;
    return event;
}

MoviraEventData movira_control_make_vote(uint32_t timestamp, movira_remote_id remote, const char *text)
{
    MoviraEventData event = movira_control_make_event(MOVIRA_EVENT_STUDENT_VOTE_STRING, timestamp);
    event.data.vote.remote_id = remote;
    fillText(event.data.vote.vote_string, sizeof event.data.vote.vote_string, text);
    return event;
}

MoviraEventData movira_control_make_quiz_answer(
    uint32_t timestamp, movira_remote_id remote, uint32_t quiz_id, uint32_t question_num, const char *text)
{
    MoviraEventData event = movira_control_make_event(MOVIRA_EVENT_STUDENT_QUIZ_ANSWER_STRING, timestamp);
    event.data.quiz_answer.remote_id = remote;
    event.data.quiz_answer.quiz_id = quiz_id;
    event.data.quiz_answer.quiz_question_num = question_num;
    fillText(
        event.data.quiz_answer.quiz_answer_string, sizeof event.data.quiz_answer.quiz_answer_string, text);
    return event;
}

// The kind comes from the caller, where the vote and quiz makers fix theirs. It has to be one
// whose data is read through data.key.
MoviraEventData movira_control_make_key(
    int32_t kind, uint32_t timestamp, movira_remote_id remote, int32_t key)
{
    MoviraEventData event = movira_control_make_event(kind, timestamp);
    event.data.key.remote_id = remote;
    event.data.key.virt_key = key;
    return event;
}

MoviraEventData movira_control_make_error(
    uint32_t timestamp, int32_t error_type, const uint8_t *data, uint32_t length)
{
    MoviraEventData event = movira_control_make_event(MOVIRA_EVENT_ERROR, timestamp);
    event.data.error.error_type = error_type;
    // The length is stored as given, while the copy below stops at the field's size and is left
    // out for null data. The stored length can therefore be larger than the number of bytes
    // copied.
    event.data.error.error_data_len = length;
    if (data != nullptr)
        std::memcpy(
            event.data.error.error_data, data, std::min<size_t>(length, sizeof event.data.error.error_data));
    return event;
}

void movira_control_fail_next(const char *operation, movira_status status)
{
    // A null name is ignored, since building a std::string from it would be undefined.
    if (operation != nullptr)
        SimulatedStation::instance().failNext(operation, status);
}

int movira_control_state(void)
{
    return SimulatedStation::instance().controlState();
}

int movira_control_voting_mode(void)
{
    return SimulatedStation::instance().votingMode();
}

int movira_control_quizzing_mode(void)
{
    return SimulatedStation::instance().quizzingMode();
}

int movira_control_quiz_question_count(void)
{
    return SimulatedStation::instance().quizQuestionCount();
}

size_t movira_control_config_value(int param, char *buffer, size_t size)
{
    return copyOut(SimulatedStation::instance().configValue(param), buffer, size);
}

size_t movira_control_call_count(void)
{
    return SimulatedStation::instance().calls().size();
}

size_t movira_control_call_at(size_t index, char *buffer, size_t size)
{
    // One copy of the log serves both the bounds check and the read, so a call logged or cleared
    // on another thread in between can't make the index invalid. An index past the end gives an
    // empty text and returns 0.
    const auto calls = SimulatedStation::instance().calls();
    return copyOut(index < calls.size() ? calls[index] : std::string(), buffer, size);
}

void movira_control_clear_calls(void)
{
    SimulatedStation::instance().clearCalls();
}

} // extern "C"
