#pragma once
// The clicker base station's programming interface: plain C functions over an opaque
// station handle. Every record below is a wire layout shared with the station, so each
// size and offset is pinned; all integers are little-endian.

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define MOVIRA_EXPORT __attribute__((visibility("default")))
#else
#define MOVIRA_EXPORT
#endif

#ifdef __cplusplus
#define MOVIRA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#include <stdbool.h>
#define MOVIRA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Result of most calls. code 1 is success; any other code is a failure whose reason is
   in error (movira_error). */
typedef struct movira_status {
    uint32_t code;
    uint32_t error;
    uint64_t extra;
} movira_status;

enum { MOVIRA_STATUS_SUCCESS = 1, MOVIRA_STATUS_FAILURE = 2 };

typedef enum movira_error {
    MOVIRA_ERROR_NONE = 0,
    MOVIRA_ERROR_NOT_FOUND = 1, /* no station matches the descriptor */
    MOVIRA_ERROR_NOT_CONNECTED = 2, /* the station was pulled out */
    MOVIRA_ERROR_BAD_HANDLE = 3, /* not the handle of the open station */
    MOVIRA_ERROR_BAD_STATE = 4, /* not allowed in the station's current state */
    MOVIRA_ERROR_BAD_PARAMETER = 5,
    MOVIRA_ERROR_ALREADY_OPEN = 6,
    MOVIRA_ERROR_DEVICE = 7 /* the station refused the command */
} movira_error;

/* Station states as movira_state_get reports them. */
enum { MOVIRA_STATE_IDLE = 0, MOVIRA_STATE_LOGIN = 1, MOVIRA_STATE_VOTING = 2, MOVIRA_STATE_QUIZZING = 3 };

typedef enum MoviraVotingModeEnum {
    MOVIRA_VOTING_MODE_MULTIPLE_CHOICE = 0,
    MOVIRA_VOTING_MODE_NUMERIC = 1,
    MOVIRA_VOTING_MODE_TEXT = 2
} MoviraVotingModeEnum;

typedef enum MoviraQuizzingModeEnum {
    MOVIRA_QUIZZING_MODE_MULTIPLE_CHOICE = 0,
    MOVIRA_QUIZZING_MODE_NUMERIC = 1,
    MOVIRA_QUIZZING_MODE_TEXT = 2
} MoviraQuizzingModeEnum;

/* One configuration parameter: a name from MoviraConfigParamConsts and its value. */
typedef struct MoviraConfigParam {
    char name[32]; /* NUL-terminated */
    char value[32]; /* text: at most 16 characters, the rest zero */
    int32_t type; /* MOVIRA_CONFIG_TYPE_TEXT */
    uint8_t padding[4];
} MoviraConfigParam;

enum { MOVIRA_CONFIG_TYPE_TEXT = 7 };
enum { MOVIRA_CONFIG_VALUE_MAX = 16 };

/* Indices into MoviraConfigParamConsts. */
enum {
    MOVIRA_CONFIG_DISPLAY_LINE_1 = 0,
    MOVIRA_CONFIG_DISPLAY_LINE_2 = 1,
    MOVIRA_CONFIG_WELCOME_MESSAGE = 2,
    MOVIRA_CONFIG_FREQUENCY = 3,
    MOVIRA_CONFIG_PARAM_COUNT = 4
};

/* The parameter names the station knows, indexed as above. */
MOVIRA_EXPORT extern const char *const MoviraConfigParamConsts[MOVIRA_CONFIG_PARAM_COUNT];

enum { MOVIRA_FIRMWARE_900MHZ = 0, MOVIRA_FIRMWARE_2_4GHZ = 1 };

/* Firmware record. A 2.4 GHz station carries its one version in usb_major/usb_minor. */
typedef struct movira_fw_rev {
    uint32_t kind;
    uint8_t usb_major;
    uint8_t usb_minor;
    uint8_t baseband_major;
    uint8_t baseband_minor;
} movira_fw_rev;

/* Identifies one attached station; handed to movira_station_open by value. */
typedef struct movira_station_id {
    uint16_t vendor_id;
    uint16_t product_id;
    uint32_t serial;
    char path[1024];
} movira_station_id;

/* What movira_station_enumerate returns: a header and the first station's descriptor. */
typedef struct movira_station_list {
    uint32_t count;
    uint32_t reserved;
    uint64_t reserved2;
    movira_station_id first;
} movira_station_list;

typedef struct MoviraStationHandle_ MoviraStationHandle_;

/* A clicker's id: the fourth byte is the exclusive-or of the first three. */
typedef struct movira_remote_id {
    uint8_t bytes[4];
} movira_remote_id;

/* Event kinds. */
enum {
    MOVIRA_EVENT_NULL_MESSAGE = 0,
    MOVIRA_EVENT_BASE_STATION_DISCONNECTED = 1,
    MOVIRA_EVENT_PACKET_LOSS_DETECTED = 2,
    MOVIRA_EVENT_VOTE_LOSS_DETECTED = 3,
    MOVIRA_EVENT_FREQ_CHECK_RESULT = 4,
    MOVIRA_EVENT_ERROR = 5,
    MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY = 128,
    MOVIRA_EVENT_STUDENT_VOTE_STRING = 129,
    MOVIRA_EVENT_STUDENT_VIRT_KEY = 130,
    MOVIRA_EVENT_STUDENT_QUIZ_ANSWER_STRING = 131
};

/* Error types of MOVIRA_EVENT_ERROR. */
enum {
    MOVIRA_EVENT_DATA_ERROR_NONE = 0,
    MOVIRA_EVENT_DATA_ERROR_PKT_CMD_UNKNOWN = 1,
    MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_DUPLICATE = 2,
    MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_MALFORMED = 3,
    MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_TIMEOUT = 4,
    MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_OVERFLOW = 5,
    MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_MALFORMED = 6
};

enum { MOVIRA_VOTE_STRING_MAX = 136, MOVIRA_QUIZ_ANSWER_MAX = 128, MOVIRA_ERROR_DATA_MAX = 128 };

/* One event as the station delivers it: 148 bytes. Texts are NUL-terminated only when
   they are shorter than their field. */
typedef struct MoviraEventData {
    int32_t kind; /* offset 0 */
    uint32_t timestamp; /* offset 4 */
    union {
        uint8_t raw[140];
        struct { /* kinds 2 and 3 */
            uint8_t current_seqnum;
            uint8_t previous_seqnum;
        } loss;
        struct { /* kind 4 */
            uint8_t freq_is_clear; /* non-zero: clear, 0: busy */
        } freq_check;
        struct { /* kind 5 */
            int32_t error_type;
            uint8_t error_data[MOVIRA_ERROR_DATA_MAX];
            uint32_t error_data_len;
        } error;
        struct { /* kinds 128 and 130 */
            movira_remote_id remote_id;
            int32_t virt_key;
        } key;
        struct { /* kind 129 */
            movira_remote_id remote_id;
            char vote_string[MOVIRA_VOTE_STRING_MAX];
        } vote;
        struct { /* kind 131 */
            movira_remote_id remote_id;
            uint32_t quiz_id;
            uint32_t quiz_question_num;
            char quiz_answer_string[MOVIRA_QUIZ_ANSWER_MAX];
        } quiz_answer;
    } data;
} MoviraEventData;

MOVIRA_STATIC_ASSERT(sizeof(movira_status) == 16, "status is 16 bytes");
MOVIRA_STATIC_ASSERT(sizeof(MoviraConfigParam) == 72, "configuration record is 72 bytes");
MOVIRA_STATIC_ASSERT(offsetof(MoviraConfigParam, value) == 32, "value follows the name");
MOVIRA_STATIC_ASSERT(offsetof(MoviraConfigParam, type) == 64, "type follows the value");
MOVIRA_STATIC_ASSERT(sizeof(movira_fw_rev) == 8, "firmware record is 8 bytes");
MOVIRA_STATIC_ASSERT(sizeof(movira_station_id) == 1032, "station descriptor is 1032 bytes");
MOVIRA_STATIC_ASSERT(offsetof(movira_station_list, first) == 16, "descriptor follows 16 bytes");
MOVIRA_STATIC_ASSERT(sizeof(movira_remote_id) == 4, "remote id is 4 bytes");
MOVIRA_STATIC_ASSERT(sizeof(MoviraEventData) == 148, "event record is 148 bytes");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data) == 8, "event data at 8");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data.loss.previous_seqnum) == 9, "previous seqnum at 9");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data.error.error_data) == 12, "error data at 12");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data.error.error_data_len) == 140, "error length at 140");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data.key.virt_key) == 12, "virtual key at 12");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data.vote.vote_string) == 12, "vote text at 12");
MOVIRA_STATIC_ASSERT(offsetof(MoviraEventData, data.quiz_answer.quiz_id) == 12, "quiz id at 12");
MOVIRA_STATIC_ASSERT(
    offsetof(MoviraEventData, data.quiz_answer.quiz_question_num) == 16, "question number at 16");
MOVIRA_STATIC_ASSERT(
    offsetof(MoviraEventData, data.quiz_answer.quiz_answer_string) == 20, "answer text at 20");

/* Receives every event of an open station, on the station's own thread, one at a time.
   No call happens after movira_station_close has returned. */
typedef void (*movira_event_handler)(
    void *user_data, MoviraStationHandle_ *station, const MoviraEventData *event);

/* Lists the attached stations; null when there is none. Free with
   movira_station_enumerate_free. */
MOVIRA_EXPORT movira_station_list *movira_station_enumerate(void);
MOVIRA_EXPORT void movira_station_enumerate_free(movira_station_list *list);

/* Opens the station; *handle is written only on success. */
MOVIRA_EXPORT movira_status movira_station_open(
    movira_event_handler handler, void *user_data, MoviraStationHandle_ **handle, movira_station_id id);
/* Stops the events (waiting for a handler call in progress, unless called from it) and
   releases the handle. */
MOVIRA_EXPORT movira_status movira_station_close(MoviraStationHandle_ *station);
MOVIRA_EXPORT bool movira_station_is_connected(MoviraStationHandle_ *station);
MOVIRA_EXPORT movira_status movira_station_fw_rev_get(MoviraStationHandle_ *station, movira_fw_rev *rev);
/* Starts a check of the frequency whose first letter is the low byte of value; the answer
   arrives as a MOVIRA_EVENT_FREQ_CHECK_RESULT event. Only while idle. */
MOVIRA_EXPORT movira_status movira_station_check_frequency(MoviraStationHandle_ *station, uint16_t value);

/* The station's state (MOVIRA_STATE_*), or -1 for a handle that isn't open or a station
   that was pulled out. */
MOVIRA_EXPORT int movira_state_get(MoviraStationHandle_ *station);
/* remote may be null: no instructor remote. */
MOVIRA_EXPORT movira_status movira_state_enter_login(
    MoviraStationHandle_ *station, const movira_remote_id *remote);
MOVIRA_EXPORT movira_status movira_state_exit_login(MoviraStationHandle_ *station);
MOVIRA_EXPORT movira_status movira_state_enter_voting(
    MoviraStationHandle_ *station, MoviraVotingModeEnum mode);
MOVIRA_EXPORT movira_status movira_state_exit_voting(MoviraStationHandle_ *station, uint32_t reserved0,
    uint32_t reserved1, uint32_t reserved2, uint32_t reserved3);
MOVIRA_EXPORT movira_status movira_state_enter_quizzing(
    MoviraStationHandle_ *station, MoviraQuizzingModeEnum mode, uint32_t reserved, uint16_t question_count);
MOVIRA_EXPORT movira_status movira_state_exit_quizzing(MoviraStationHandle_ *station);

/* Stores and shows the given values; the station refuses the whole call when one record
   is not acceptable. */
MOVIRA_EXPORT movira_status movira_config_set(
    MoviraStationHandle_ *station, const MoviraConfigParam *params, uint32_t count);
/* Fills the value of each named record. */
MOVIRA_EXPORT movira_status movira_config_get(
    MoviraStationHandle_ *station, MoviraConfigParam *params, uint32_t count);

#ifdef __cplusplus
}
#endif
