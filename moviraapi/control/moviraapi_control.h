#pragma once
// Test and demo control of the simulated base station: plug it in and pull it out, make
// it deliver events, make its next call fail, and read back what the station holds and
// the calls it received. Every function may be called from any thread.

#include "moviraapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pulls the station out, closes it, and forgets the call log, pending failures,
   configuration and firmware (back to the defaults). */
MOVIRA_EXPORT void movira_control_reset(void);

MOVIRA_EXPORT void movira_control_plug(void);
/* An open station reports MOVIRA_EVENT_BASE_STATION_DISCONNECTED and fails every later
   call but close. */
MOVIRA_EXPORT void movira_control_unplug(void);
MOVIRA_EXPORT bool movira_control_is_plugged(void);
MOVIRA_EXPORT bool movira_control_is_open(void);

MOVIRA_EXPORT void movira_control_set_firmware(movira_fw_rev rev);
/* The clear flag that the next frequency checks answer with (default clear). */
MOVIRA_EXPORT void movira_control_set_frequency_clear(bool clear);

/* Queues events for delivery on the station's thread, in order, as a station would receive
   them: none unless the station is open and plugged, and, like a keypad press that the radio
   ignores, a student's vote only while voting is enabled and a quiz answer only while
   quizzing (the others are dropped). Keys, errors and the station's reports pass in any
   state. Returns how many were queued. */
MOVIRA_EXPORT size_t movira_control_inject(const MoviraEventData *events, size_t count);

/* What became of one injected event. */
typedef enum {
    MOVIRA_CONTROL_INJECT_QUEUED = 0,
    MOVIRA_CONTROL_INJECT_NOT_OPEN = 1, /* the station is not open, or not plugged */
    MOVIRA_CONTROL_INJECT_DROPPED = 2 /* a vote outside voting, a quiz answer outside quizzing */
} movira_control_injection;
/* movira_control_inject for one event, saying what became of it. */
MOVIRA_EXPORT movira_control_injection movira_control_inject_one(const MoviraEventData *event);
/* Queues events for delivery as they stand, whatever the station's state: what its radio took
   earlier and hands over only now (a vote pressed just before voting ended), for tests of how
   the gateway takes such events. Returns how many were queued: none unless the station is open
   and plugged. */
MOVIRA_EXPORT size_t movira_control_deliver(const MoviraEventData *events, size_t count);
/* Waits until every queued event has been handed to the handler and the handler has
   returned. false when that took longer than timeout_ms. */
MOVIRA_EXPORT bool movira_control_wait_delivered(int timeout_ms);

/* Called on the station's thread just before (phase 0) and just after (phase 1) each
   event goes to the handler; null removes it. */
typedef void (*movira_control_delivery_observer)(void *context, const MoviraEventData *event, int phase);
MOVIRA_EXPORT void movira_control_set_delivery_observer(
    movira_control_delivery_observer observer, void *context);

/* Event records, zero-filled but for the fields given. Texts longer than their field are
   cut to fill it completely (no terminating NUL), as a station may send them. */
MOVIRA_EXPORT MoviraEventData movira_control_make_vote(
    uint32_t timestamp, movira_remote_id remote, const char *text);
MOVIRA_EXPORT MoviraEventData movira_control_make_quiz_answer(
    uint32_t timestamp, movira_remote_id remote, uint32_t quiz_id, uint32_t question_num, const char *text);
MOVIRA_EXPORT MoviraEventData movira_control_make_key(
    int32_t kind, uint32_t timestamp, movira_remote_id remote, int32_t key);
MOVIRA_EXPORT MoviraEventData movira_control_make_error(
    uint32_t timestamp, int32_t error_type, const uint8_t *data, uint32_t length);
MOVIRA_EXPORT MoviraEventData movira_control_make_event(int32_t kind, uint32_t timestamp);

/* The next call of the named operation (for example "movira_state_enter_voting") returns
   this status instead of doing anything. */
MOVIRA_EXPORT void movira_control_fail_next(const char *operation, movira_status status);

MOVIRA_EXPORT int movira_control_state(void);
/* The mode of the last movira_state_enter_voting / _enter_quizzing, and the quiz length. */
MOVIRA_EXPORT int movira_control_voting_mode(void);
MOVIRA_EXPORT int movira_control_quizzing_mode(void);
MOVIRA_EXPORT int movira_control_quiz_question_count(void);

/* Copies a stored configuration value (MOVIRA_CONFIG_* index) into buffer, NUL-terminated;
   returns its full length. */
MOVIRA_EXPORT size_t movira_control_config_value(int param, char *buffer, size_t size);

/* The ordered log of calls into the station interface, one text per call such as
   "movira_state_enter_voting mode=0". */
MOVIRA_EXPORT size_t movira_control_call_count(void);
MOVIRA_EXPORT size_t movira_control_call_at(size_t index, char *buffer, size_t size);
MOVIRA_EXPORT void movira_control_clear_calls(void);

/* Listens for text commands on a local (Unix) socket at path, for running the
   application by hand. Started at load time when KELO_MOVIRA_CONTROL names a path.
   Returns false when the socket can't be made or a channel already runs. */
MOVIRA_EXPORT bool movira_control_channel_start(const char *path);
MOVIRA_EXPORT void movira_control_channel_stop(void);

#ifdef __cplusplus
}
#endif
