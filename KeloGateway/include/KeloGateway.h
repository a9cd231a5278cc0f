#pragma once
// The clicker gateway's exported C interface: a USB clicker base station for the
// application, and the posting of its votes to the service.
//
// Call every function from one thread (the application's main thread). None blocks for
// long, none throws, and none reports failures to the caller: failures go to the error
// callback (API_registerError). Texts passed in are borrowed for the call; the gateway
// copies what it keeps. Texts passed to callbacks are valid only during the call.

#if defined(__GNUC__)
#define KELO_GATEWAY_EXPORT __attribute__((visibility("default")))
#else
#define KELO_GATEWAY_EXPORT
#endif

#include <stddef.h>

#ifdef __cplusplus
class VoteHandler;
extern "C" {
#else
#include <stdbool.h>
typedef struct VoteHandler VoteHandler;
#endif

typedef struct MoviraEventData MoviraEventData;

/* Receives every status and error text. Called on the caller's thread, and on the
   station's thread for errors the station reports. */
typedef void (*GatewayErrorCallback)(const char *text);
/* Receives the keys of the instructor's remote as macOS virtual key codes: 0 A, 11 B,
   8 C, 2 D, 14 E, 123 left, 124 right, 125 down, 126 up. Called on the station's thread. */
typedef void (*InstructorKeyCallback)(int keyCode);
/* Frequency check results. */
enum {
    GATEWAY_FREQUENCY_CLEAR = 1000,
    GATEWAY_FREQUENCY_BUSY = 1001,
    GATEWAY_STATION_DISCONNECTED = 1002,
    GATEWAY_STATION_NOT_IDLE = 1003,
    GATEWAY_CHECK_NOT_STARTED = 1004
};
typedef void (*FrequencyCheckCallback)(int result);
/* Takes each vote batch (JSON text) in place of posting it. Called on the vote thread. */
typedef void (*ClickerMessageCallback)(const char *json);

/* The running session's vote handler; null when no session runs. */
KELO_GATEWAY_EXPORT extern VoteHandler *g_voteHandler;
/* The registered error callback (see API_registerError). */
KELO_GATEWAY_EXPORT extern GatewayErrorCallback g_error_callback;

/* Clears the display's line buffers, the vote count and count texts, and the firmware
   record. */
KELO_GATEWAY_EXPORT void API_init(void);

/* Whether a base station is attached. With an open station, asks it whether it is still
   there and closes it (ending the session) when it is not; otherwise looks for stations
   afresh and remembers the first. */
KELO_GATEWAY_EXPORT bool API_isGatewayConnected(void);

/* Starts a station session: sessionType 1 to 3 (2 polling, 3 quizzing), the session id,
   the other text (the course id), the two frequency letters ("AB"), the service's host
   and port ("host:port"; without a port, 80) and the instructor remote's 8 hexadecimal
   digits (may be null). Starts the thread that posts the session's votes, opens the
   station, sets its frequency and lets clickers log in. Does nothing while a session
   runs. Returns 1 when a session started, 0 when not, -1 for a null text. */
KELO_GATEWAY_EXPORT int API_sessionStart(int sessionType, const char *sessionId, const char *sessionOther,
    const char *frequency, const char *server, const char *instructorRemoteId);
/* Ends the station session: stops the vote thread (without waiting for a post in
   progress) and closes the station; also after a station pulled out closed the session, whose
   vote thread still runs. Extra arguments are ignored. */
KELO_GATEWAY_EXPORT void API_sessionStop();

/* Ends the station session as API_sessionStop does, for an instructor who leaves it before the
   service answered its votes: every vote the station took that the service has not answered
   (queued, or in a batch being posted) is kept and posted, with the batch identity it had, until
   the service answers it, for as long as the process runs (also after a station pulled out closed
   the session: its vote handler still holds what the station took). Returns the number of votes
   kept. */
KELO_GATEWAY_EXPORT int API_sessionLeave(void);
/* Votes kept (API_sessionLeave, API_sendKeptBatch) of that session, or of all for null, that the
   service has not answered yet. */
KELO_GATEWAY_EXPORT int API_keptVotes(const char *sessionId);
/* Writes those batches into buffer as a JSON array of {"sessionId", "server", "batchId", "votes",
   "body"} (the body as a JSON text), cut to size - 1 bytes and NUL-terminated; nothing for a null
   buffer or a size of 0 or less. Returns the text's whole length (call again with a larger buffer
   when it did not fit). */
KELO_GATEWAY_EXPORT int API_keptBatches(const char *sessionId, char *buffer, int size);
/* Keeps a batch that an earlier run kept and did not get through: posted like those of
   API_sessionLeave, with its identity. 1 when queued, 0 when that identity is queued already, -1
   for a missing text, an empty identity or negative votes. */
KELO_GATEWAY_EXPORT int API_sendKeptBatch(
    const char *sessionId, const char *server, const char *batchId, const char *body, int votes);

/* The folder (it must exist) in which every session's batches are written down, synced to the disk, before
   their first post, and the service's answers to them after (one file per session, "<session
   id>.votejournal", each byte of the id other than an ASCII letter, digit or '-' written as '_' and two
   upper-case hexadecimal digits; the application removes it once the session has ended). A link, or anything
   but a regular file of the user's, at that name is neither written nor read. Null or "" writes none.
   Whatever ends the process, the batches the service has not answered are then on the disk, for
   API_journalBatches. A batch whose record cannot be written goes out all the same after a wait of at most a
   second (see API_takeVoteJournalTrouble). May be called from any thread. */
KELO_GATEWAY_EXPORT void API_setVoteJournal(const char *folder);
/* Why the vote journal could not write a session's records down (its votes still go to the service, but a
   crash before the service stored them could lose some, or have a next start post some again under an
   identity the service does not know): each session's first failure is answered once, by
   the first call after it; GATEWAY_JOURNAL_FINE when there is nothing new to tell. The journal keeps trying
   the records that failed until they are written, the session is forgotten or the process ends. */
enum {
    GATEWAY_JOURNAL_FINE = 0,
    GATEWAY_JOURNAL_DISK_FULL = 1,
    GATEWAY_JOURNAL_READ_ONLY = 2,
    GATEWAY_JOURNAL_CANNOT_WRITE = 3
};
KELO_GATEWAY_EXPORT int API_takeVoteJournalTrouble(void);
/* The session has ended: records of it that come later (votes still gathered, the answers of its last posts)
   are dropped, so that its file, once the application removed it, is not made anew. A start of the same
   session writes it down again. */
KELO_GATEWAY_EXPORT void API_forgetVoteJournal(const char *sessionId);
/* Writes the session's written-down batches that the service has not answered into buffer as API_keptBatches
   writes kept ones (a record that is not whole, torn by a power cut, is skipped and said on standard output).
   Returns the text's whole length; -1 for a null sessionId, and when the journal cannot be read (no folder
   set, or the session's file there cannot be opened or read): a session of which nothing was written down
   reads "[]". */
KELO_GATEWAY_EXPORT int API_journalBatches(const char *sessionId, char *buffer, int size);
/* The same text in one read of the journal, whatever its length (API_journalBatches reads it at each call):
   handed whole to take(context, text, length) once, on the calling thread, NUL-terminated and valid during
   that call only. Returns 0; -1 (take not called) for a null sessionId or take, and when the journal cannot
   be read (as API_journalBatches). May be called from any thread. */
KELO_GATEWAY_EXPORT int API_readJournalBatches(
    const char *sessionId, void (*take)(void *context, const char *text, size_t length), void *context);

/* Votes and answers the station took in the running session that the service has not
   answered yet (queued, or in a batch being posted); 0 without a session. After API_pollStop
   or API_quizStop, 0 means that everything taken reached the service (or was refused). */
KELO_GATEWAY_EXPORT int API_pendingVotes(void);
/* Whether a batch of the running session waits to be posted again because the service gave
   no reply, or a 5xx one, to its last post. */
KELO_GATEWAY_EXPORT bool API_votesDelayed(void);
/* Votes and answers of every session since the gateway loaded that the service did not store:
   refused by it (an answer other than 200), set aside after it failed their batch again and again
   with a 5xx other than 502, 503 and 504 (the batch is logged whole), or given up when their session
   stopped before any post of them could have been stored. Only grows. */
KELO_GATEWAY_EXPORT int API_votesNotCounted(void);
/* Votes and answers given up when their session stopped after a post of them that got no reply: the
   service may have stored them or not. Only grows. */
KELO_GATEWAY_EXPORT int API_votesMaybeNotCounted(void);
/* Votes and answers of stopped sessions whose last posts still wait for the service's answer; each
   then moves to the stored ones, API_votesNotCounted or API_votesMaybeNotCounted. */
KELO_GATEWAY_EXPORT int API_votesFinishing(void);

/* The gateway's ledger of the votes and answers the station took, per session and question: held (queued
   or in a post of the session's, also after it stopped), kept (API_sessionLeave, API_sendKeptBatch) and
   not answered yet, not counted and maybe not counted (as API_votesNotCounted and
   API_votesMaybeNotCounted count them). */
typedef struct GatewayVoteCounts {
    int held;
    int kept;
    int notCounted;
    int maybeNotCounted;
} GatewayVoteCounts;
/* The counts of the session's question (questionId "" for the votes taken outside a question: a quiz's
   answers), or of all its questions for a null questionId. 1 when written, -1 for a null sessionId or
   counts. */
KELO_GATEWAY_EXPORT int API_voteCounts(
    const char *sessionId, const char *questionId, GatewayVoteCounts *counts);
/* As API_voteCounts, for what is to be told: the not counted and maybe not counted votes that no earlier
   call took (each is taken once); held and kept are 0. */
KELO_GATEWAY_EXPORT int API_takeVotesNotCounted(
    const char *sessionId, const char *questionId, GatewayVoteCounts *untold);

/* Starts taking votes for one question: questionType 1 Multiple Choice (0 counts as 1),
   2 Numeric, 3 Short Answer, 4 Long Answer, 5 Target (takes no votes). The first
   argument is not used. */
KELO_GATEWAY_EXPORT void API_pollStart(
    const char *unused, const char *questionId, unsigned short questionType);
/* Stops taking votes; the votes already taken leave at once; the display's first line shows
   the final count. Returns 0. */
KELO_GATEWAY_EXPORT int API_pollStop();
/* Starts quizzing for numQuestions questions (0 is refused). The first argument is not used. */
KELO_GATEWAY_EXPORT void API_quizStart(const char *unused, unsigned short numQuestions);
/* Stops quizzing; the display's first line shows " Session Ended  ". Returns 0. */
KELO_GATEWAY_EXPORT int API_quizStop();

/* Writes the station's firmware version ("%u.%02u", "?.?" for an unknown kind, "Base Not
   Connected" without a station) into buffer, cut to size - 1 bytes and NUL-terminated;
   nothing when size is 0 or less. Opens a closed station for the call only. Returns 1 when
   the version came from a station, 0 when not, -1 for a null buffer. */
KELO_GATEWAY_EXPORT int API_getFirmwareVersion(char *buffer, int size);

/* Sets the open station's frequency to the two letters ("AB"), leaving voting or login
   first. Anything but two letters does nothing. */
KELO_GATEWAY_EXPORT void API_setFrequency(const char *frequency);
/* Writes the open station's frequency into buffer, cut to size - 1 bytes ("??" when the
   station can't tell); nothing without an open station or with a size of 0 or less. */
KELO_GATEWAY_EXPORT void API_getFrequency(char *buffer, int size);
/* Starts a check whether the frequency is clear; callback gets GATEWAY_FREQUENCY_CLEAR or
   _BUSY later on the station's thread, GATEWAY_STATION_DISCONNECTED when the station goes,
   or at once GATEWAY_STATION_NOT_IDLE / GATEWAY_CHECK_NOT_STARTED. Opens the station (it
   stays open). Nothing without a callback. */
KELO_GATEWAY_EXPORT void API_checkFrequency(const char *frequency, FrequencyCheckCallback callback);
/* Sets the text the open station shows when clickers log in; at most 16 characters kept. */
KELO_GATEWAY_EXPORT void API_setWelcomeMessage(const char *text);

/* The station's display: two lines of 16 characters (UTF-8 texts are never cut inside a
   character). The update functions compose the lines for a running question and write
   them; without an open station they compose but write nothing. Each returns 1 when the
   station took the lines, 0 when nothing was written, -1 for a null text. */

/* Writes each non-empty line, cut to 16 characters; an empty line keeps what it shows. */
KELO_GATEWAY_EXPORT int API_setDisplay(const char *line1, const char *line2);
/* Reads both lines from the open station into buffer as line 1, a line feed and line 2,
   cut to size - 1 bytes; nothing without an open station or with a size of 0 or less. */
KELO_GATEWAY_EXPORT int API_getDisplay(char *buffer, int size);
/* 2 NUM (answer counts, the default), 1 PCT (percentages, the station's own), any other
   positive value neither; 0 or less is ignored. */
KELO_GATEWAY_EXPORT int API_setDisplayMode(int mode);
/* Multiple choice: vote count, mode and time; the five answer counts. */
KELO_GATEWAY_EXPORT int API_pollingUpdateDisplay(
    int voteCount, const char *timeText, int countA, int countB, int countC, int countD, int countE);
KELO_GATEWAY_EXPORT int API_pollingUpdateDisplayMultipleChoice(short voteCount, const char *timeText,
    short countA, short countB, short countC, short countD, short countE);
/* Short answer and numeric: vote count and time; one answer with its count. */
KELO_GATEWAY_EXPORT int API_pollingUpdateDisplayShortAnswer(
    short voteCount, const char *timeText, const char *answerText, short answerCount);
KELO_GATEWAY_EXPORT int API_pollingUpdateDisplayNumeric(
    short voteCount, const char *timeText, const char *answerText, short answerCount);
/* Target: vote count and time. */
KELO_GATEWAY_EXPORT int API_pollingUpdateDisplayTarget(short voteCount, const char *timeText);
/* Whether the quiz runs ("  In Progress  ") or not yet (" Ready to Start "). */
KELO_GATEWAY_EXPORT int API_quizzingUpdateDisplay(void);

/* Leaves every station mode, closes the station, stops the vote thread and forgets the
   station and the session (open station or not), so that a new session can start. Gives up without doing
   anything when a session start or stop on another thread holds the gateway for more than 2000 ms. */
KELO_GATEWAY_EXPORT void API_cleanup(void);

/* Callbacks; null unregisters. A clicker message callback applies to sessions started
   after it was registered. */
KELO_GATEWAY_EXPORT void API_registerError(GatewayErrorCallback callback);
KELO_GATEWAY_EXPORT void API_registerInstructorCallback(InstructorKeyCallback callback);
KELO_GATEWAY_EXPORT void API_registerClickerMessageCallback(ClickerMessageCallback callback);

/* Hands an event to the gateway as if the station had sent it, on the caller's thread. */
KELO_GATEWAY_EXPORT void MOCK_clickerEvent(const MoviraEventData *event);
/* For tests: waits until every thread the gateway started (vote threads, the kept votes' thread) has
   ended, and joins them; 1 when they all did within the time, else 0. */
KELO_GATEWAY_EXPORT int MOCK_waitForGatewayThreads(int milliseconds);
/* Waits until every vote the station handed over so far is written down in the vote journal (and synced),
   or could not be; 1 then, 0 after the time-out. */
KELO_GATEWAY_EXPORT int MOCK_waitForVoteJournal(int milliseconds);
/* For tests: how many writes of batch records to the vote journal have failed so far. */
KELO_GATEWAY_EXPORT int MOCK_voteJournalWriteFailures(void);
/* For tests: how many records wait in memory for the vote journal's thread to write them (once it is between
   two writes). */
KELO_GATEWAY_EXPORT int MOCK_voteJournalWaitingRecords(void);
/* For tests: how many writes of the vote journal's thread (the records that wait) have failed so far. */
KELO_GATEWAY_EXPORT int MOCK_voteJournalRetriesFailed(void);
/* For tests: how many syncs of the vote journal went to the disk so far (of batch records only, when
   batchRecordsOnly is not 0). */
KELO_GATEWAY_EXPORT int MOCK_voteJournalSyncs(int batchRecordsOnly);
/* For tests: replaces the sync of records written with their sync (a batch's, a rewrite of the journal's
   thread) by the function given (which returns as fdatasync does), or puts fdatasync back (NULL). */
KELO_GATEWAY_EXPORT void MOCK_setVoteJournalSync(int (*sync)(int fd));
/* For tests: called on the vote thread between taking a pass off the queue and registering it. */
KELO_GATEWAY_EXPORT void MOCK_setPassTakenHook(void (*hook)(void));
/* For tests: called on the thread of a session leave that finds such a pass, before it waits for it. */
KELO_GATEWAY_EXPORT void MOCK_setLeaveWaitsForPassHook(void (*hook)(void));
/* For tests: called on the posting thread with each pause (in milliseconds) before a batch the
   service left unanswered is posted again, before the pause is waited, and whether the session's
   votes are told delayed meanwhile (never for a kept batch). */
KELO_GATEWAY_EXPORT void MOCK_setRetryPauseHook(void (*hook)(int milliseconds, bool delayed));
/* For tests: the ceiling (in milliseconds) of the first pause before a batch is posted again, and the
   cap of the pauses, for the batches posted from now on; 0 restores the usual one. */
KELO_GATEWAY_EXPORT void MOCK_setRetryPauses(int first, int cap);

#ifdef __cplusplus
}
#endif
