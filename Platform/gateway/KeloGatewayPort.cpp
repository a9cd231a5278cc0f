/*
 * Forwards the port's calls to functions of a gateway library that is opened at run time. The
 * first call opens the library; each call site then looks its function up once and keeps the
 * pointer. Texts go over as UTF-8 temporaries that live until the library call returns. When the
 * library or a function is missing, that is logged, and the call gives a fixed fallback or does
 * nothing, so callers need no check of their own.
 */
#include "KeloGatewayPort.h"

#include "KeloGateway.h"

#include <QLoggingCategory>

#include <algorithm>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcGatewayPort, "kelo.gateway.port")

namespace {

// The gateway is opened at its first call rather than linked: with it come its HTTP and TLS
// libraries, whose thousands of relocations would otherwise be paid before the first window shows.
void *gatewayLibrary()
{
    // A function static is initialised once, even when threads race for the first call, so a
    // failed load is neither tried nor logged again. The handle is not closed anywhere, which
    // keeps the looked-up function pointers valid.
    static void *const handle = [] {
        void *opened = dlopen(KELO_GATEWAY_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
        // Where the build put it, for programs run from the build tree.
        if (opened == nullptr)
            opened = dlopen(KELO_GATEWAY_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        // dlerror() describes the latest failure, so the message is about the second path tried.
        if (opened == nullptr)
            qCCritical(lcGatewayPort, "The clicker gateway could not be loaded: %s", dlerror());
        return opened;
    }();
    return handle;
}

void *gatewaySymbol(const char *name)
{
    void *library = gatewayLibrary();
    void *symbol = library != nullptr ? dlsym(library, name) : nullptr;
    // Without a library the lookup gives null quietly, because the failed load has been logged
    // already. A missing function is logged once for each call site, as the macros keep even a
    // null result.
    if (library != nullptr && symbol == nullptr)
        qCCritical(lcGatewayPort, "The clicker gateway has no %s", name);
    return symbol;
}

} // namespace

// Calls the gateway function of that name, looked up once; without the gateway, the call gives
// `unavailable`. GATEWAY_RUN drops what the function returns.
#define GATEWAY_FUNCTION(function)                                                                           \
    [] {                                                                                                     \
        static const auto resolved = reinterpret_cast<decltype(&function)>(gatewaySymbol(#function));        \
        return resolved;                                                                                     \
    }()
// The lambda captures by reference so that the arguments can name the caller's locals. They are
// evaluated inside the return expression, so a temporary's constData() stays valid for the whole
// library call, and they are not evaluated at all when the function is missing.
#define GATEWAY_CALL(unavailable, function, ...)                                                             \
    [&] {                                                                                                    \
        const auto resolved = GATEWAY_FUNCTION(function);                                                    \
        return resolved != nullptr ? resolved(__VA_ARGS__) : (unavailable);                                  \
    }()
#define GATEWAY_RUN(function, ...)                                                                           \
    do {                                                                                                     \
        if (const auto resolved = GATEWAY_FUNCTION(function))                                                \
            resolved(__VA_ARGS__);                                                                           \
    } while (false)

namespace {

// The gateway copies what it keeps, so a temporary's bytes serve for the call.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

// False also when the library could not be loaded, so a missing gateway looks like a missing
// station. This only asks: the observable flag changes when a caller passes the answer to
// setIsMoviraGatewayConnected.
bool KeloGatewayPort::isGatewayConnected()
{
    return GATEWAY_CALL(false, API_isGatewayConnected);
}

int KeloGatewayPort::sessionStart(int sessionType, const QString &sessionId, const QString &courseId,
    const QString &frequency, const QString &server, const QString &instructorRemoteId)
{
    // A null QString converts to an empty text, not to a null pointer, so null is tested on the
    // QString itself below: a null id passes nullptr, an empty one passes an empty text.
    const QByteArray remote = utf8(instructorRemoteId);
    return GATEWAY_CALL(-1, API_sessionStart, sessionType, utf8(sessionId).constData(),
        utf8(courseId).constData(), utf8(frequency).constData(), utf8(server).constData(),
        instructorRemoteId.isNull() ? nullptr : remote.constData());
}

// Does nothing when the gateway is missing, as do the other calls here that return nothing; the
// caller is not told.
void KeloGatewayPort::sessionStop()
{
    GATEWAY_RUN(API_sessionStop);
}

void KeloGatewayPort::pollStart(
    const QString &sessionId, const QString &questionId, unsigned short questionType)
{
    GATEWAY_RUN(API_pollStart, utf8(sessionId).constData(), utf8(questionId).constData(), questionType);
}

void KeloGatewayPort::pollStop()
{
    GATEWAY_RUN(API_pollStop);
}

int KeloGatewayPort::pendingVotes()
{
    // The fallback 0 reads the same as having no votes waiting, so this number does not show
    // whether a gateway is there.
    return GATEWAY_CALL(0, API_pendingVotes);
}

bool KeloGatewayPort::votesDelayed()
{
    return GATEWAY_CALL(false, API_votesDelayed);
}

VoteJournalTrouble KeloGatewayPort::takeVoteJournalTrouble()
{
    // A missing gateway counts as no trouble, while a code without a case of its own becomes Other
    // and so is not mistaken for None.
    switch (GATEWAY_CALL(GATEWAY_JOURNAL_FINE, API_takeVoteJournalTrouble)) {
    case GATEWAY_JOURNAL_FINE:
        return VoteJournalTrouble::None;
    case GATEWAY_JOURNAL_DISK_FULL:
        return VoteJournalTrouble::DiskFull;
    case GATEWAY_JOURNAL_READ_ONLY:
        return VoteJournalTrouble::ReadOnly;
    default:
        return VoteJournalTrouble::Other;
    }
}

namespace {

// Copies the library's struct into the port's own, so users of the port need not include the
// gateway's header. The braces fill StationVoteCounts by position and must follow its declaration
// order.
StationVoteCounts countsOf(const GatewayVoteCounts &counts)
{
    return { counts.held, counts.kept, counts.notCounted, counts.maybeNotCounted };
}

} // namespace

StationVoteCounts KeloGatewayPort::voteCounts(
    const QString &sessionId, const std::optional<QString> &questionId)
{
    // Zeroed first, because GATEWAY_RUN leaves it untouched when the function is missing; the
    // counts then read 0.
    GatewayVoteCounts counts {};
    // Three cases must stay apart: no questionId passes nullptr (all questions), an empty one
    // passes an empty text (votes taken outside a question), and a filled one passes its id. The
    // array is a local so that its bytes outlive the call.
    const QByteArray question = questionId ? utf8(*questionId) : QByteArray();
    GATEWAY_RUN(
        API_voteCounts, utf8(sessionId).constData(), questionId ? question.constData() : nullptr, &counts);
    return countsOf(counts);
}

StationVoteCounts KeloGatewayPort::takeVotesNotCounted(
    const QString &sessionId, const std::optional<QString> &questionId)
{
    // Zeros and the three questionId cases work as in voteCounts.
    GatewayVoteCounts counts {};
    const QByteArray question = questionId ? utf8(*questionId) : QByteArray();
    GATEWAY_RUN(API_takeVotesNotCounted, utf8(sessionId).constData(),
        questionId ? question.constData() : nullptr, &counts);
    return countsOf(counts);
}

int KeloGatewayPort::sessionLeave()
{
    return GATEWAY_CALL(0, API_sessionLeave);
}

int KeloGatewayPort::keptVotes(const QString &sessionId)
{
    return GATEWAY_CALL(0, API_keptVotes, utf8(sessionId).constData());
}

QByteArray KeloGatewayPort::keptBatches(const QString &sessionId)
{
    const QByteArray session = utf8(sessionId);
    // The batches may grow between the two calls: asked again until the text fits.
    QByteArray text;
    // The first call passes no buffer and asks for the length only; a negative answer, as without
    // the gateway, skips the loop and gives an empty array. Say it answers 40: the next call gets
    // 41 bytes. If that one answers 55, the text has grown meanwhile, and the loop goes round
    // again with 56 bytes.
    for (int length = GATEWAY_CALL(-1, API_keptBatches, session.constData(), nullptr, 0); length >= 0;) {
        // One byte more than the text; it is counted in the size passed on and cut off again
        // below.
        text.resize(length + 1);
        const int whole = GATEWAY_CALL(-1, API_keptBatches, session.constData(), text.data(), length + 1);
        if (whole <= length) {
            // Cuts the buffer to what the text measures now, which may be less than first
            // announced; a negative answer becomes an empty text.
            text.resize(std::max(whole, 0));
            return text;
        }
        // whole is greater than length here, so each further round comes with a larger buffer.
        length = whole;
    }
    return {};
}

bool KeloGatewayPort::sendKeptBatch(const QString &sessionId, const QString &server, const QString &batchId,
    const QByteArray &body, int votes)
{
    // Zero or more counts as success, so the fallback -1 makes a missing gateway give false.
    return GATEWAY_CALL(-1, API_sendKeptBatch, utf8(sessionId).constData(), utf8(server).constData(),
               utf8(batchId).constData(), body.constData(), votes)
        >= 0;
}

void KeloGatewayPort::setVoteJournal(const QString &folder)
{
    // An empty folder goes over as nullptr. The temporary made in the other branch lives to the
    // end of the full expression, and so through the library call.
    GATEWAY_RUN(API_setVoteJournal, folder.isEmpty() ? nullptr : utf8(folder).constData());
}

std::optional<QByteArray> KeloGatewayPort::journalBatches(const QString &sessionId)
{
    // In one read: a big journal (hundreds of bytes a vote) costs its read once, not once for its length and
    // again for its text.
    std::optional<QByteArray> text;
    // Captures nothing, so that it converts to a plain function pointer; the optional reaches it
    // through context instead. emplace copies the bytes, which therefore need to be valid only
    // during the callback.
    const auto take = [](void *context, const char *bytes, size_t length) {
        static_cast<std::optional<QByteArray> *>(context)->emplace(bytes, qsizetype(length));
    };
    // Any answer but 0 gives nothing, even if take has run. With 0 the result is what take
    // received, so a session without votes must arrive as a text of its own to be told from an
    // unread journal.
    if (GATEWAY_CALL(-1, API_readJournalBatches, utf8(sessionId).constData(), take, &text) != 0)
        return std::nullopt;
    return text;
}

void KeloGatewayPort::forgetVoteJournal(const QString &sessionId)
{
    GATEWAY_RUN(API_forgetVoteJournal, utf8(sessionId).constData());
}

void KeloGatewayPort::quizStart(const QString &quizId, unsigned short numberOfQuestions)
{
    GATEWAY_RUN(API_quizStart, utf8(quizId).constData(), numberOfQuestions);
}

void KeloGatewayPort::quizStop()
{
    GATEWAY_RUN(API_quizStop);
}

void KeloGatewayPort::quizzingUpdateDisplay()
{
    GATEWAY_RUN(API_quizzingUpdateDisplay);
}

void KeloGatewayPort::setWelcomeMessage(const QString &text)
{
    GATEWAY_RUN(API_setWelcomeMessage, utf8(text).constData());
}

QString KeloGatewayPort::firmwareVersion()
{
    // Zeroed, so that a missing function gives an empty string. The last byte is set to zero after
    // the call as well, which ends the text within the buffer whatever was written: at most 127
    // bytes are read.
    char buffer[128] = {};
    GATEWAY_RUN(API_getFirmwareVersion, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return QString::fromUtf8(buffer);
}

// The callback is a plain function pointer and gets no context, only the key code, so the function
// has to find its receiver by itself.
void KeloGatewayPort::registerInstructorCallback(InstructorKeyFunction callback)
{
    GATEWAY_RUN(API_registerInstructorCallback, callback);
}

void KeloGatewayPort::pollingUpdateDisplayMultipleChoice(short voteCount, const QString &timeText,
    short countA, short countB, short countC, short countD, short countE)
{
    GATEWAY_RUN(API_pollingUpdateDisplayMultipleChoice, voteCount, utf8(timeText).constData(), countA, countB,
        countC, countD, countE);
}

void KeloGatewayPort::pollingUpdateDisplayShortAnswer(
    short voteCount, const QString &timeText, const QString &answerText, short answerCount)
{
    GATEWAY_RUN(API_pollingUpdateDisplayShortAnswer, voteCount, utf8(timeText).constData(),
        utf8(answerText).constData(), answerCount);
}

// Takes the same arguments as the short answer form; only the library function differs.
void KeloGatewayPort::pollingUpdateDisplayNumeric(
    short voteCount, const QString &timeText, const QString &answerText, short answerCount)
{
    GATEWAY_RUN(API_pollingUpdateDisplayNumeric, voteCount, utf8(timeText).constData(),
        utf8(answerText).constData(), answerCount);
}

void KeloGatewayPort::pollingUpdateDisplayTarget(short voteCount, const QString &timeText)
{
    GATEWAY_RUN(API_pollingUpdateDisplayTarget, voteCount, utf8(timeText).constData());
}
