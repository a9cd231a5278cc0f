/*
 * Holds the questions, attendees, score settings and visibility switches of one polling session
 * and keeps the windows that show them up to date. Clicks on grades arrive as notifications,
 * change the shared question objects at once and go to the REST service, whose replies confirm the
 * change or take it back. The results adapters stand index by index beside the sorted questions,
 * so a change of that list rebuilds them before it is announced. A past session counts as loaded
 * once both its score settings and its question history are in.
 */
#include "session/TWPollingSessionModel.h"

#include "session/SessionLog.h"
#include "session/SessionTelemetry.h"

#include "frame/KeloCache.h"
#include "live/AnswerCountMerge.h"
#include "results/ResponsesAdapter.h"
#include "results/TWExportModel.h"
#include "widgets/TWSortedQuestions.h"
#include "widgets/TWWindowControllerBase.h"

#include "alerts/AlertPresenter.h"
#include "bundle/Localizer.h"
#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloSessionInfoV2.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "records/TargetDataV1.h"
#include "records/TargetGradedAnswerV1.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

// The telemetry context of a failed operation: the source line and the operation's name.
QString failureContext(int line, const char *operation)
{
    return QString::asprintf("%d %s\n", line, operation);
}

// The index of the answer in the list, compared without regard to case: the service keeps
// correct answers lower-cased while the views post them as shown.
qsizetype indexOfAnswer(const JsonListPtr &answers, const QString &answer)
{
    for (qsizetype i = 0; i < answers->size(); ++i)
        if (answers->at(i).toString().compare(answer, Qt::CaseInsensitive) == 0)
            return i;
    // No match gives -1; when the list holds an answer twice, the loop has already returned the
    // first index.
    return -1;
}

} // namespace

// A null past session means a live one. The socket is held weakly, so the model does not keep it
// alive. Observers are added last, when the members their handlers use are filled. Nothing is
// loaded here: a past session needs a call of loadPastSessionInfo().
TWPollingSessionModel::TWPollingSessionModel(const PastSessionV3Ptr &pastSession,
    const std::shared_ptr<FacilitatorSocketApi> &socketApi, const KeloCoursePtr &course,
    const QString &instructorRemote, const std::shared_ptr<FacilitatorCredentialedRestApi> &restApi,
    QObject *parent)
    : QObject(parent)
    , m_course(course)
    , m_pastSession(pastSession)
    , m_socketApi(socketApi)
    , m_restApi(restApi)
    , m_instructorRemote(instructorRemote)
{
    qCDebug(lcKeloSession, "%d %s %s", __LINE__, Q_FUNC_INFO, pastSession ? "past" : "live");
    createObservers();
}

TWPollingSessionModel::~TWPollingSessionModel()
{
    cleanup();
    qCDebug(lcKeloSession, "%d %s released", __LINE__, Q_FUNC_INFO);
}

void TWPollingSessionModel::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kToggleCorrectResponseNotification), nullptr,
        [this](const Notification &n) { onToggleCorrectResponse(n); });
    center.addObserver(this, QString::fromLatin1(kToggleResponseOtherNotification), nullptr,
        [this](const Notification &n) { onToggleResponseOther(n); });
    center.addObserver(this, QString::fromLatin1(kScoreResponseNotification), nullptr,
        [this](const Notification &n) { onScoreResponse(n); });
    center.addObserver(this, QString::fromLatin1(kScoreTargetResponseNotification), nullptr,
        [this](const Notification &n) { onScoreTargetResponse(n); });
}

// onPollingStarted posts a notification of the same name from this model. Observing the given poll
// model alone keeps that second post from coming back to the handler.
void TWPollingSessionModel::observeQuestionStarts(QObject *pollModel)
{
    NotificationCenter::defaultCenter().observeOnlyFrom(this,
        QString::fromLatin1(kOnPollingStartedNotification), { pollModel },
        [this](const Notification &n) { onPollingStarted(n); });
}

// Runs from the destructor and may be called earlier as well: the second run finds no export model
// and does nothing more to it. The observers go first, so that no notification reaches the model
// while it is being taken down. deleteLater lets an export model that is still in a call further
// up the stack return from it.
void TWPollingSessionModel::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_exportModel != nullptr) {
        m_exportModel->cleanup();
        m_exportModel->deleteLater();
        m_exportModel = nullptr;
    }
}

void TWPollingSessionModel::makeExportModel(TWDependencyResolver &resolver)
{
    // A second call keeps the export model already made; after cleanup() a call makes a new one.
    if (m_exportModel == nullptr)
        m_exportModel = new TWExportModel(resolver, this);
}

void TWPollingSessionModel::post(const char *name, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
}

void TWPollingSessionModel::setScoreSettings(const KeloScoreSettingsPtr &scoreSettings)
{
    m_scoreSettings = scoreSettings;
    emit scoreSettingsChanged();
}

void TWPollingSessionModel::setSortedQuestions(const QuestionList &questions)
{
    m_sortedQuestions = questions;
    updateResultsAdapters();
    emit sortedQuestionsChanged();
}

void TWPollingSessionModel::setInstructorRemote(const QString &instructorRemote)
{
    m_instructorRemote = instructorRemote;
    emit instructorRemoteChanged();
}

void TWPollingSessionModel::setIsEndSessionRequestInProgress(bool inProgress)
{
    m_isEndSessionRequestInProgress = inProgress;
    emit isEndSessionRequestInProgressChanged();
}

// Takes a change, not a total. A load adds 1 before its request and its completion takes 1 away
// before looking at the result, so two loads at once go 1, 2, 1, 0 and the count reaches zero only
// with the later reply.
void TWPollingSessionModel::changeNetworkActivityCount(int delta)
{
    m_networkActivityCount += delta;
    emit networkActivityCountChanged();
}

void TWPollingSessionModel::setIsSessionScoreSettingsLoading(bool loading)
{
    m_isSessionScoreSettingsLoading = loading;
    emit isSessionScoreSettingsLoadingChanged();
}

void TWPollingSessionModel::setIsSessionScoreSettingsLoaded(bool loaded)
{
    m_isSessionScoreSettingsLoaded = loaded;
    emit isSessionScoreSettingsLoadedChanged();
    checkPastSessionInfoLoaded();
}

void TWPollingSessionModel::setIsQuestionHistoryLoaded(bool loaded)
{
    m_isQuestionHistoryLoaded = loaded;
    emit isQuestionHistoryLoadedChanged();
    checkPastSessionInfoLoaded();
}

QString TWPollingSessionModel::sessionIdText() const
{
    return SessionTelemetry::idTextOrMissing(m_pastSession ? m_pastSession->identifier() : std::nullopt);
}

// ---- Questions started and answered ----

void TWPollingSessionModel::onPollingStarted(const Notification &notification)
{
    // A notification without the question key gives an invalid value and is ignored, as is a null
    // question, so this path puts no null into the list.
    const QVariant value = notification.userInfo.value(QString::fromLatin1(kQuestionKey));
    if (!value.isValid())
        return;
    const KeloQuestionV5Ptr question = value.value<KeloQuestionV5Ptr>();
    if (!question)
        return;
    m_sortedQuestions.push_back(question);
    updateResultsAdapters();
    emit sortedQuestionsChanged();
    // Posted from this model after the adapters were rebuilt, so whoever listens to it finds an
    // adapter for the new question.
    post(kOnPollingStartedNotification);
}

// Takes pushed answer counts into the questions they name. An update that is null, has no question
// id, or names an unknown or stopped question is skipped. Two updates for one question and one for
// a stopped question post the votes twice, but rebuild a single adapter. The last notification
// goes out even when no update was taken, with an empty list.
void TWPollingSessionModel::updateResponseData(const QList<KeloAnswerUpdatePtr> &updates)
{
    if (m_sortedQuestions.empty() || updates.isEmpty())
        return;
    QList<KeloQuestionV5Ptr> updated;
    for (const KeloAnswerUpdatePtr &update : updates) {
        if (!update || !update->questionId())
            continue;
        const KeloQuestionV5Ptr question = questionWithId(*update->questionId());
        if (!question || isQuestionStopped(question))
            continue;
        if (!updated.contains(question))
            updated.append(question);
        // The serial gives pushes an order that a reload can compare with. A reload asked for at
        // serial 7 treats a push numbered 8 as newer than its own request, and one numbered 7 or
        // lower as older.
        m_lastAnswerPush.insert(update->questionId()->description(), ++m_answerPushSerial);
        // The counts replace the old ones and are not added to them. An update without counts
        // empties the question's counts and leaves a dictionary, not null.
        question->setQuestionAnswerBuckets(
            update->questionAnswerBuckets() ? update->questionAnswerBuckets() : JsonDict::create());
        const ResponsesAdapter adapter(question, m_scoreSettings);
        post(kUpdateVotesNotification,
            { { QString::fromLatin1(kVotesKey), QVariant::fromValue(adapter.responses()) } });
        if (question->questionType() == kQuestionTypeTarget) {
            // The graded answers are replaced as a whole, so an update that brings none clears the
            // ones held before.
            std::vector<TargetGradedAnswerV1Ptr> graded;
            if (const JsonListPtr answers = update->targetGradedAnswers())
                for (const JsonValue &answer : *answers)
                    graded.push_back(TargetGradedAnswerV1::gradedAnswerFromDictionary(answer));
            if (!question->targetData())
                question->setTargetData(TargetDataV1::targetData());
            question->targetData()->setGradedAnswers(graded);
        }
    }
    // A class answers one question at a time, many times a second: only its adapter is made again,
    // and only the windows that show it redraw their response views.
    updateResultsAdapters(updated);
    post(kUpdateResultsViewModelPropertyBindingsNotification,
        { { QString::fromLatin1(kUpdatedQuestionsKey), QVariant::fromValue(updated) } });
}

KeloQuestionV5Ptr TWPollingSessionModel::questionWithId(const VantryID &questionId) const
{
    // Identifiers compare as bytes, which is the lower-cased text comparison.
    const auto found = std::find_if(m_sortedQuestions.begin(), m_sortedQuestions.end(),
        [&](const KeloQuestionV5Ptr &q) { return q && q->identifier() == questionId; });
    return found == m_sortedQuestions.end() ? nullptr : *found;
}

// Either sign is enough: an end date in the record, or an id marked by questionDidStop. The mark
// makes the question count as stopped even while its record has no end date. A question without an
// identifier can only be stopped by its end date.
bool TWPollingSessionModel::isQuestionStopped(const KeloQuestionV5Ptr &question) const
{
    return question->endDate().has_value()
        || (question->identifier() && m_stoppedQuestionIds.contains(*question->identifier()));
}

// The id is kept rather than the object, so a question that comes back from a reload as a new
// object still counts as stopped.
void TWPollingSessionModel::questionDidStop(const KeloQuestionV5Ptr &question)
{
    if (question && question->identifier())
        m_stoppedQuestionIds.insert(*question->identifier());
}

// Drops the updates of stopped questions and changes nothing in the model. Null updates, updates
// without an id and those for unknown questions stay in the result; updateResponseData skips them
// itself.
QList<KeloAnswerUpdatePtr> TWPollingSessionModel::updatesOfOpenQuestions(
    const QList<KeloAnswerUpdatePtr> &updates) const
{
    QList<KeloAnswerUpdatePtr> open;
    for (const KeloAnswerUpdatePtr &update : updates) {
        const KeloQuestionV5Ptr question
            = update && update->questionId() ? questionWithId(*update->questionId()) : nullptr;
        if (!question || !isQuestionStopped(question))
            open.append(update);
    }
    return open;
}

void TWPollingSessionModel::didReceiveResponsesFromUsersWithIds(const QStringList &userIds)
{
    // Rows hold lower-case ids; ids sent in another case must mark them all the same. A push names
    // a few of a large class: each is looked up rather than the class gone through.
    for (const QString &id : userIds) {
        const TWPollingSessionAttendeeAdapterPtr row = m_attendeesByUserId.value(id.toLower());
        if (row && !row->isResponded()) {
            row->setIsResponded(true);
            m_respondedAttendees.append(row);
        }
    }
    // Sent even when no row changed, for instance when the ids were unknown or already marked. The
    // test of isResponded above keeps a student who answers twice from standing twice in
    // m_respondedAttendees.
    post(kPollingSessionAttendeesResponsesDidUpdateNotification);
}

// ---- Joins and leaves ----

TWPollingSessionAttendeeAdapterPtr TWPollingSessionModel::addAttendeeWithFirstName(
    const QString &firstName, const QString &lastName, const QString &userId)
{
    // A user has up to two rows, both matched by lower-cased id. The row in m_attendees and the
    // lookup table is made at the first join and stays after a leave. The row in m_activeAttendees
    // is made anew at each join and goes when the user leaves.
    const QString key = userId.toLower();
    const auto sameUser
        = [&key](const TWPollingSessionAttendeeAdapterPtr &row) { return row->userId().toLower() == key; };
    TWPollingSessionAttendeeAdapterPtr known = m_attendeesByUserId.value(key);
    const bool isNew = !known;
    if (isNew) {
        known = std::make_shared<TWPollingSessionAttendeeAdapter>(userId, firstName, lastName, false);
        m_attendees.append(known);
        m_attendeesByUserId.insert(key, known);
    }
    // A user who is already active gets a new row in place of the old one, so a repeated join
    // never lists the same user twice. The new row takes over the responded mark of the lasting
    // row; a user who was not active starts without it.
    bool isResponded = false;
    if (const auto it = std::find_if(m_activeAttendees.cbegin(), m_activeAttendees.cend(), sameUser);
        it != m_activeAttendees.cend()) {
        isResponded = known->isResponded();
        m_activeAttendees.erase(it);
    }
    auto row = std::make_shared<TWPollingSessionAttendeeAdapter>(userId, firstName, lastName, isResponded);
    m_activeAttendees.append(row);
    emit attendeesChanged();
    if (isNew)
        post(kPollingSessionAttendeesCountDidUpdateNotification,
            { { QString::fromLatin1(kAttendeesCountKey), qlonglong(m_attendees.size()) } });
    return row;
}

// Takes the users' rows out of the active list and returns them. Ids that are not active are
// ignored, and when nothing was removed neither the signal nor the notification goes out. The rows
// in m_attendees stay, so a user who joins again is not counted as new.
AttendeeList TWPollingSessionModel::removeAttendeeWithUserId(const QList<VantryID> &userIds)
{
    QSet<QString> leaving;
    for (const VantryID &id : userIds)
        leaving.insert(id.description().toLower());
    AttendeeList removed;
    for (auto it = m_activeAttendees.begin(); it != m_activeAttendees.end();) {
        if (leaving.contains((*it)->userId().toLower())) {
            removed.append(*it);
            // erase returns the iterator to the next row, so only the other branch steps forward.
            // Stepping here as well would skip a row.
            it = m_activeAttendees.erase(it);
        } else {
            ++it;
        }
    }
    if (removed.isEmpty())
        return removed;
    emit attendeesChanged();
    post(kPollingSessionAttendeesCountDidUpdateNotification,
        { { QString::fromLatin1(kAttendeesCountKey), qlonglong(m_activeAttendees.size()) } });
    return removed;
}

// ---- Results adapters ----

ResultsAdapterPtr TWPollingSessionModel::makeResultsAdapter(const KeloQuestionV5Ptr &question)
{
    // A null question or one without an identifier still gets an adapter, with empty pictures.
    const std::optional<VantryID> id = question ? question->identifier() : std::nullopt;
    const QuestionPictureCache::Pictures pictures
        = id ? m_pictures.picturesForQuestionId(*id) : QuestionPictureCache::Pictures();
    return std::make_shared<ResultsAdapter>(question, pictures.image, pictures.thumbnail);
}

// Rebuilds the whole list. A null question gets an adapter too, because index i must mean the same
// question in both lists.
void TWPollingSessionModel::updateResultsAdapters()
{
    m_sortedResultsAdapters.clear();
    m_sortedResultsAdapters.reserve(m_sortedQuestions.size());
    QSet<VantryID> ids;
    for (const KeloQuestionV5Ptr &question : m_sortedQuestions) {
        m_sortedResultsAdapters.push_back(makeResultsAdapter(question));
        if (question && question->identifier())
            ids.insert(*question->identifier());
    }
    // The pictures of questions gone from the session are let go with their adapters.
    m_pictures.keepOnly(ids);
}

// Remakes only the adapters of the given questions: with three questions and the second one given,
// index 1 alone is replaced. If the lists differ in length the pairing by index no longer holds,
// and everything is rebuilt. Questions are matched as shared pointers, so callers must pass the
// objects of m_sortedQuestions, as questionWithId returns them, and not equal copies.
void TWPollingSessionModel::updateResultsAdapters(const QList<KeloQuestionV5Ptr> &questions)
{
    if (m_sortedResultsAdapters.size() != m_sortedQuestions.size()) {
        updateResultsAdapters();
        return;
    }
    for (std::size_t i = 0; i < m_sortedQuestions.size(); ++i)
        if (questions.contains(m_sortedQuestions[i]))
            m_sortedResultsAdapters[i] = makeResultsAdapter(m_sortedQuestions[i]);
}

// ---- Loading ----

void TWPollingSessionModel::loadPastSessionInfo()
{
    loadSessionScoreSettings();
    loadQuestionHistory();
}

void TWPollingSessionModel::loadQuestionHistory()
{
    const auto completion
        = MainQueue::bound(this, [this](const QuestionHistoryPtr &history, const VantryError &error) {
              changeNetworkActivityCount(-1);
              // A reply with neither an error nor a history counts as a failure as well.
              if (error || !history) {
                  logQuestionHistoryError(error, __LINE__);
                  post(kPollingPastSessionInfoDidFailToLoadNotification);
                  return;
              }
              std::map<QString, KeloQuestionV5Ptr> byId;
              for (auto it = history->cbegin(); it != history->cend(); ++it)
                  byId.emplace(it.key(), it.value());
              m_sortedQuestions = TWSortedQuestions::setupSortedQuestions(byId);
              updateResultsAdapters();
              emit sortedQuestionsChanged();
              post(kUpdateResultsViewModelPropertyBindingsNotification);
              // This comes last because it may announce the whole session as loaded and start the
              // picture downloads, which go through the list filled above.
              setIsQuestionHistoryLoaded(true);
          });
    // The lock holds the socket for the rest of this function, so it cannot be destroyed between
    // the test and the call.
    const std::shared_ptr<FacilitatorSocketApi> socketApi = m_socketApi.lock();
    if (!socketApi && !m_restApi) {
        qCWarning(lcKeloSession) << "No way to load the question history";
        return;
    }
    // Counted only after the early return: that path has no completion to count down again, and
    // the activity count would stay up.
    changeNetworkActivityCount(+1);
    if (socketApi)
        socketApi->questionHistoryWithHandler(completion);
    else
        m_restApi->questionHistoryWithSessionID(sessionIdText(), completion);
}

// Brings a live session up to date after a reconnect. It adds participants who are connected but
// not active here, and takes the service's answer counts; it does not remove participants who left
// in the meantime. The joined function gets the added rows, even when there are none, but is not
// called when the request fails or no REST service is there. It may be empty.
void TWPollingSessionModel::reloadLiveSession(
    const VantryID &sessionId, const std::function<void(const AttendeeList &)> &joined)
{
    if (!m_restApi) {
        qCWarning(lcKeloSession) << "No way to load the session again after a reconnect";
        return;
    }
    changeNetworkActivityCount(+1);
    // Pushes that come while the request runs are newer than what it asked for may be.
    const quint64 askedAt = m_answerPushSerial;
    m_restApi->sessionInfoWithSessionId(sessionId,
        MainQueue::bound(
            this, [this, joined, askedAt](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
                changeNetworkActivityCount(-1);
                if (error || !info) {
                    qCWarning(lcKeloSession, "The session could not be loaded again after a reconnect: %s",
                        qUtf8Printable(error.localizedDescription()));
                    return;
                }
                AttendeeList added;
                if (const KeloParticipantInfoListV2Ptr participants = info->participantList()) {
                    for (const KeloParticipantInfoV2Ptr &participant : participants->participants()) {
                        if (!participant || !participant->userId() || !participant->connected())
                            continue;
                        const QString userId = participant->userId()->description().toLower();
                        // Participants already active are left alone. Adding them again would
                        // replace their row with one that has the whole name as its first name.
                        const bool present = std::any_of(m_activeAttendees.cbegin(), m_activeAttendees.cend(),
                            [&userId](const TWPollingSessionAttendeeAdapterPtr &row) {
                                return row->userId().toLower() == userId;
                            });
                        if (present)
                            continue;
                        // The name whole: one string cannot tell the given names from the family name; the
                        // session's controller names the rows from the roster.
                        if (const TWPollingSessionAttendeeAdapterPtr row
                            = addAttendeeWithFirstName(participant->name().trimmed(), QString(), userId))
                            added.append(row);
                    }
                }
                // A reply without a question list is treated as one with no questions.
                const QList<KeloQuestionV5Ptr> updated = takeAnswerCounts(
                    info->questionList() ? info->questionList()->questions() : QuestionList(), askedAt);
                qCInfo(lcKeloSession,
                    "Loaded the session again after a reconnect: %lld participants new, %lld "
                    "questions counted",
                    qlonglong(added.size()), qlonglong(updated.size()));
                if (!updated.isEmpty()) {
                    updateResultsAdapters(updated);
                    post(kUpdateResultsViewModelPropertyBindingsNotification,
                        { { QString::fromLatin1(kUpdatedQuestionsKey), QVariant::fromValue(updated) } });
                }
                if (joined)
                    joined(added);
            }));
}

// Merges the counts of a reload into the questions shown and returns the questions it matched. Say
// the reload was asked for at serial 7. A question last pushed at 5, or never pushed and so read
// as 0, takes the reload's counts. One pushed at 9 keeps its own if AnswerCountMerge also says
// that the shown counts stay. Records without counts or for unknown questions are passed over.
QList<KeloQuestionV5Ptr> TWPollingSessionModel::takeAnswerCounts(
    const std::vector<KeloQuestionV5Ptr> &records, quint64 askedAt)
{
    QList<KeloQuestionV5Ptr> updated;
    for (const KeloQuestionV5Ptr &record : records) {
        const KeloQuestionV5Ptr question
            = record && record->identifier() ? questionWithId(*record->identifier()) : nullptr;
        if (!question || !record->questionAnswerBuckets())
            continue;
        // A push newer than the reload stays, with the graded answers it brought.
        const bool keepsPush = m_lastAnswerPush.value(question->identifier()->description()) > askedAt
            && AnswerCountMerge::keepsShown(
                question->questionAnswerBuckets(), record->questionAnswerBuckets());
        if (!keepsPush)
            question->setQuestionAnswerBuckets(record->questionAnswerBuckets());
        if (question->questionType() == kQuestionTypeTarget && record->targetData() && !keepsPush) {
            if (!question->targetData())
                question->setTargetData(TargetDataV1::targetData());
            question->targetData()->setGradedAnswers(record->targetData()->gradedAnswers());
        }
        // Added even when the pushed counts were kept, so its adapter is made again either way.
        // Stopped questions take the reloaded counts too, unlike with pushes, but post no votes.
        updated.append(question);
        if (!isQuestionStopped(question)) {
            const ResponsesAdapter adapter(question, m_scoreSettings);
            post(kUpdateVotesNotification,
                { { QString::fromLatin1(kVotesKey), QVariant::fromValue(adapter.responses()) } });
        }
    }
    return updated;
}

// The caller hands in its own line, so the context names the place that failed and not this
// function.
void TWPollingSessionModel::logQuestionHistoryError(const VantryError &error, int line) const
{
    SessionTelemetry::logServiceError(error, failureContext(line, "loadQuestionHistory"), sessionIdText());
}

void TWPollingSessionModel::loadSessionScoreSettings()
{
    if (!m_restApi) {
        qCWarning(lcKeloSession) << "No way to load the session's score settings";
        return;
    }
    // Set only once a service is known to be there. Before the test above, the flag would stay on
    // with no reply to clear it.
    setIsSessionScoreSettingsLoading(true);
    changeNetworkActivityCount(+1);
    m_restApi->sessionScoreSettingsWithSessionId(sessionIdText(),
        MainQueue::bound(this, [this](const KeloScoreSettingsPtr &settings, const VantryError &error) {
            setIsSessionScoreSettingsLoading(false);
            changeNetworkActivityCount(-1);
            if (error || !settings) {
                SessionTelemetry::logHttpError(
                    error, failureContext(__LINE__, "loadSessionScoreSettings"), sessionIdText());
                // Two notifications, because a listener may wait for the past session as a whole
                // or for the score settings alone.
                post(kPollingPastSessionInfoDidFailToLoadNotification);
                post(kSessionScoreSettingsDidFailToLoadNotification);
                return;
            }
            // The settings first: marking them loaded may open the windows, which read them.
            setScoreSettings(settings);
            setIsSessionScoreSettingsLoaded(true);
            post(kSessionScoreSettingsDidLoadNotification);
        }));
}

// Both loaded setters call this, so whichever reply comes second passes the test and the two
// requests may finish in either order. While both flags stay set, a further load of the history
// announces the session again.
void TWPollingSessionModel::checkPastSessionInfoLoaded()
{
    if (!m_isSessionScoreSettingsLoaded || !m_isQuestionHistoryLoaded)
        return;
    downloadImages();
    post(kPollingPastSessionInfoDidLoadNotification);
}

void TWPollingSessionModel::downloadImages()
{
    if (!m_restApi)
        return;
    for (const KeloQuestionV5Ptr &question : m_sortedQuestions) {
        if (!question || !question->identifier() || question->imageURL().isEmpty())
            continue;
        const VantryID questionId = *question->identifier();
        // A question that already has its thumbnail is not asked for again, so a repeated call
        // fetches only the missing pictures.
        if (!m_pictures.picturesForQuestionId(questionId).thumbnail.isNull())
            continue;
        // Bound, so that a reply reaches the model on the main thread and only while it lives.
        m_restApi->downloadImage(question->imageURL(), questionId.description(),
            MainQueue::bound(
                this, [this, question, questionId](const QImage &image, const VantryError &error) {
                    if (error || image.isNull()) {
                        SessionTelemetry::logHttpError(error, failureContext(__LINE__, "downloadImages"),
                            SessionTelemetry::idTextOrMissing(question->sessionId()),
                            questionId.description());
                        return;
                    }
                    // Stored before the adapters are rebuilt, because makeResultsAdapter looks the
                    // pictures up again by question id.
                    KeloCache::saveImageToCache(image, questionId);
                    updateResultsAdapters();
                    post(kUpdateQuestionImagesCollectionViewSelectionNotification);
                }));
    }
}

// ---- Grading and editing ----

void TWPollingSessionModel::postControlsEnabled(bool enabled)
{
    post(
        kResultsWindowControlsShouldBeEnabledNotification, { { QString::fromLatin1(kEnabledKey), enabled } });
}

// Finds the question that a click in the results windows means. The result is null when one of the
// keys is missing, when the index cannot be read as a number, or when it lies outside the list:
// with three questions, 0 to 2 are accepted and -1 and 3 are not. Callers must test the result
// before using it.
KeloQuestionV5Ptr TWPollingSessionModel::questionFromUserInfo(
    const Notification &notification, const QStringList &keys) const
{
    for (const QString &key : keys)
        if (!notification.userInfo.contains(key))
            return nullptr;
    bool ok = false;
    const qlonglong index
        = notification.userInfo.value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(&ok);
    if (!ok || index < 0 || index >= qlonglong(m_sortedQuestions.size()))
        return nullptr;
    return m_sortedQuestions[std::size_t(index)];
}

// The change runs on the adapter before the request is built, because the request reads the
// correct answers, "Other" and the points from that adapter. The change can edit the question's
// own list, so the caller has to copy the rollback before calling this.
void TWPollingSessionModel::sendAdapterGrade(const KeloQuestionV5Ptr &question,
    const std::optional<GradeRollback> &rollback, const std::function<void(ResponsesAdapter &)> &change)
{
    ResponsesAdapter adapter(question, m_scoreSettings);
    change(adapter);
    gradeQuestion(std::make_shared<QuestionGradeUpdateRequest>(
                      adapter.correctResponses(), adapter.isOtherSelected(), adapter.scores()),
        question, rollback);
}

// An answer that has no points yet matches no key, and is then inserted under its own text.
void TWPollingSessionModel::setAnswerScore(
    ResponsesAdapter &adapter, const QString &answer, const JsonValue &points)
{
    // Under the key the answer already has ("A" for "a"): a second key beside it would leave the gradebook
    // reading the first, the old points.
    adapter.scores()->insert(
        ResponsesAdapter::keyForAnswer(adapter.scores(), answer).value_or(answer), points);
}

void TWPollingSessionModel::onToggleCorrectResponse(const Notification &notification)
{
    const KeloQuestionV5Ptr question = questionFromUserInfo(
        notification, { QString::fromLatin1(kQuestionIndexKey), QString::fromLatin1(kResponseKey) });
    if (!question)
        return;
    const QString response = notification.userInfo.value(QString::fromLatin1(kResponseKey)).toString();
    // The adapter works on the question's own list; a question without one gets one first.
    if (!question->correctAnswerData())
        question->setCorrectAnswerData(JsonList::create());
    // A copy, because the toggle below edits the question's list in place. A rollback sharing that
    // list would change along with it and could restore nothing.
    const GradeRollback rollback { question->correctAnswerData()->copy(), question->correctAnswerOther() };
    sendAdapterGrade(question, rollback, [&](ResponsesAdapter &adapter) {
        const JsonListPtr correct = adapter.correctResponses();
        // The points as the settings give them, summed at their decimals (never widened from single
        // precision, 0.1 as 0.10000000149011612).
        const qsizetype found = indexOfAnswer(correct, response);
        // With 1 point for responding and 2 for a correct response, marking B adds it to the list
        // and gives it 3 points. Clicking B again removes it and sets it back to 1, since the
        // student still responded.
        if (found >= 0) {
            correct->removeAt(found);
            setAnswerScore(
                adapter, response, ResponsesAdapter::exactPoints(m_scoreSettings->pointsResponding()));
        } else {
            correct->append(response);
            setAnswerScore(adapter, response,
                ResponsesAdapter::pointsSum(
                    m_scoreSettings->pointsCorrectResponse(), m_scoreSettings->pointsResponding()));
        }
    });
}

// Flips "Other" on the question before the adapter is made, so the change passed along has nothing
// to do. The rollback is taken before the flip. The notification must carry the response key,
// although its value is not read here.
void TWPollingSessionModel::onToggleResponseOther(const Notification &notification)
{
    const KeloQuestionV5Ptr question = questionFromUserInfo(
        notification, { QString::fromLatin1(kQuestionIndexKey), QString::fromLatin1(kResponseKey) });
    if (!question)
        return;
    const GradeRollback rollback { question->correctAnswerData() ? question->correctAnswerData()->copy()
                                                                 : nullptr,
        question->correctAnswerOther() };
    question->setCorrectAnswerOther(!question->correctAnswerOther());
    sendAdapterGrade(question, rollback, [](ResponsesAdapter &) {});
}

void TWPollingSessionModel::onScoreResponse(const Notification &notification)
{
    const KeloQuestionV5Ptr question = questionFromUserInfo(notification,
        { QString::fromLatin1(kQuestionIndexKey), QString::fromLatin1(kScoreKey),
            QString::fromLatin1(kResponseKey) });
    if (!question)
        return;
    const QString response = notification.userInfo.value(QString::fromLatin1(kResponseKey)).toString();
    const double score = notification.userInfo.value(QString::fromLatin1(kScoreKey)).toDouble();
    // Points leave the correct answers and "Other" as they are: a refusal puts back what is there now.
    sendAdapterGrade(
        question, std::nullopt, [&](ResponsesAdapter &adapter) { setAnswerScore(adapter, response, score); });
}

// Sends the posted points without going through an adapter: the request has an empty list of
// correct answers and "Other" off. No rollback is given, so gradeQuestion copies the question's
// present state.
void TWPollingSessionModel::onScoreTargetResponse(const Notification &notification)
{
    const KeloQuestionV5Ptr question = questionFromUserInfo(
        notification, { QString::fromLatin1(kQuestionIndexKey), QString::fromLatin1(kScoresKey) });
    if (!question)
        return;
    const QVariantMap posted = notification.userInfo.value(QString::fromLatin1(kScoresKey)).toMap();
    const JsonDictPtr scores = JsonDict::create();
    // A value that cannot be read as a number becomes 0 points.
    for (auto it = posted.cbegin(); it != posted.cend(); ++it)
        scores->insert(it.key(), it.value().toDouble());
    gradeQuestion(std::make_shared<QuestionGradeUpdateRequest>(JsonList::create(), false, scores), question);
}

// Sends a grade and counts, for each question, the grades still unanswered. Say no answer is
// correct, and A and then B are marked before a reply comes: the count is 2 and the kept state is
// still the empty list from before A. If both are refused, the first reply lowers the count to 1
// and shows nothing. The second lowers it to 0, puts the empty list back and shows the error once.
void TWPollingSessionModel::gradeQuestion(const QuestionGradeUpdateRequestPtr &request,
    const KeloQuestionV5Ptr &question, const std::optional<GradeRollback> &rollback)
{
    if (!request || !question)
        return;
    // Without a rollback the present state is copied, which is right only when the caller has not
    // changed the correct answers or "Other" yet.
    const GradeRollback previous = rollback.value_or(
        GradeRollback { question->correctAnswerData() ? question->correctAnswerData()->copy() : nullptr,
            question->correctAnswerOther() });
    // The toggles changed the question already: a change that cannot be sent must not stay shown.
    if (!m_restApi || !question->identifier()) {
        qCWarning(lcKeloSession) << "A grade change without a service or a question identifier is not sent";
        rollBackGrade(question, previous);
        return;
    }
    // The windows stay open to clicks while a grade is out, however long the service takes to answer it
    // (the request layer sends it again meanwhile, and its window says so): the grades of one question reach
    // the service in the order made, a newer one taking over from an older. A refusal answers them all, and
    // takes the question back to what it showed before the oldest, the last the service held.
    UnsettledGrades &unsettled = m_unsettledGrades[question.get()];
    if (unsettled.out++ == 0)
        unsettled.before = previous;
    // Copied out for the completion, because the last reply erases the entry before the rollback
    // needs its state. The completion also holds the question, so the raw pointer used as the key
    // stays valid until the reply.
    const GradeRollback before = unsettled.before;
    post(kUpdateBlockingOverlayAlphaNotification);
    m_restApi->gradeQuestion(request, *question->identifier(),
        question->sessionId() ? question->sessionId()->description() : QString(),
        MainQueue::bound(
            this, [this, request, question, before](const RestResult &, const VantryError &error) {
                if (OutcomeUnknown::isOutcomeUnknown(error)) {
                    // A newer grade of the question still out writes it whole: this one goes no more.
                    if (auto found = m_unsettledGrades.find(question.get());
                        found != m_unsettledGrades.end() && found->out > 1) {
                        --found->out;
                        return;
                    }
                    // Unknown only once the request layer tried it as often as it may: sent again from here,
                    // it would go outside the order of the question's changes (after a newer grade or a newer
                    // save of the session's score settings) and never stop. The service may or may not hold
                    // it: it stays shown, neither taken back nor taken as stored, and the instructor is told
                    // so, to grade again.
                    m_unsettledGrades.remove(question.get());
                    post(kUpdateBlockingOverlayAlphaNotification);
                    SessionTelemetry::logServiceError(error, failureContext(__LINE__, "gradeQuestion"),
                        SessionTelemetry::idTextOrMissing(question->sessionId()),
                        SessionTelemetry::idTextOrMissing(question->identifier()));
                    qCWarning(lcKeloSession) << "A grade change was not confirmed by the service";
                    TWWindowControllerBase::showErrorWithMessage(
                        QString::fromLatin1(kGradeNotConfirmedMessage));
                    return;
                }
                // A reply that finds no entry counts as the last. The count goes down before the
                // error is looked at, so success and refusal both release the entry.
                bool last = true;
                if (auto found = m_unsettledGrades.find(question.get()); found != m_unsettledGrades.end()) {
                    last = --found->out == 0;
                    if (last)
                        m_unsettledGrades.erase(found);
                }
                post(kUpdateBlockingOverlayAlphaNotification);
                if (error) {
                    SessionTelemetry::logServiceError(error, failureContext(__LINE__, "gradeQuestion"),
                        SessionTelemetry::idTextOrMissing(question->sessionId()),
                        SessionTelemetry::idTextOrMissing(question->identifier()));
                    // A newer grade of the question still out settles what it shows, and tells its refusal.
                    if (last)
                        rollBackGrade(question, before);
                    return;
                }
                // The request is what the service accepted, so its values are copied into the
                // question, and the windows are told only after that.
                updateResponseData(request, question);
                post(kUpdateResultsViewModelPropertyBindingsNotification);
                post(kUpdateQuestionImagesCollectionViewSelectionNotification);
            }));
}

void TWPollingSessionModel::rollBackGrade(const KeloQuestionV5Ptr &question, const GradeRollback &previous)
{
    // The windows showed the change before the service answered: take it back, in the very list the
    // adapters hold.
    if (const JsonListPtr list = question->correctAnswerData(); list && previous.correctAnswerData)
        *list = *previous.correctAnswerData;
    else
        question->setCorrectAnswerData(previous.correctAnswerData);
    question->setCorrectAnswerOther(previous.correctAnswerOther);
    // The rollback holds the correct answers and "Other" but no points. The adapters are made
    // again so that the windows read what the question now holds, and the error is shown after
    // they were told to redraw.
    updateResultsAdapters();
    post(kUpdateResultsViewModelPropertyBindingsNotification);
    TWWindowControllerBase::showErrorWithMessage(QString::fromLatin1(kFailedToUpdateGradeMessage));
}

// Writes an accepted grade into the question. It is looked up again by identifier, because the
// list may have been reloaded since the request went out and may hold another object for the same
// question. If the question is gone nothing is written, and the adapters are still rebuilt.
void TWPollingSessionModel::updateResponseData(
    const QuestionGradeUpdateRequestPtr &request, const KeloQuestionV5Ptr &updatedQuestion)
{
    if (m_sortedQuestions.empty() || !request || !updatedQuestion)
        return;
    const std::optional<VantryID> id = updatedQuestion->identifier();
    const auto found = std::find_if(m_sortedQuestions.begin(), m_sortedQuestions.end(),
        [&](const KeloQuestionV5Ptr &q) { return q && id && q->identifier() == id; });
    if (found != m_sortedQuestions.end()) {
        const KeloQuestionV5Ptr &question = *found;
        // A copy keeps the question's list apart from the request's: later toggles edit the
        // question's list in place and must not reach into the request. A request without a list
        // leaves an empty one, not null.
        question->setCorrectAnswerData(
            request->correctAnswerData() ? request->correctAnswerData()->copy() : JsonList::create());
        question->setAnswerScoring(std::make_shared<std::vector<AnswerScoringPtr>>(request->answerScoring()));
        question->setCorrectAnswerOther(request->correctAnswerOther());
    }
    updateResultsAdapters();
}

// Makes a temporary adapter for each question until one reports that it is graded. An empty list
// gives false.
bool TWPollingSessionModel::isAnyQuestionGraded() const
{
    return std::any_of(m_sortedQuestions.cbegin(), m_sortedQuestions.cend(),
        [this](const KeloQuestionV5Ptr &q) { return ResponsesAdapter(q, m_scoreSettings).isGraded(); });
}

// The order of the buttons carries meaning: deleteQuestion takes answer 0 as Delete, and
// destructiveButton marks the same index. Moving Delete to another place means changing both.
Alert TWPollingSessionModel::deleteQuestionAlert()
{
    Alert alert;
    alert.messageText = Localizer::localizedString(QString::fromLatin1(kDeleteQuestionMessage));
    alert.informativeText = Localizer::localizedString(QString::fromLatin1(kDeleteQuestionInformative));
    alert.buttons = { Localizer::localizedString(QString::fromLatin1(kDeleteButtonTitle)),
        Localizer::localizedString(QString::fromLatin1(kCancelButtonTitle)) };
    // The question goes with its answers and the points given for them.
    alert.destructiveButton = 0;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

void TWPollingSessionModel::deleteQuestion(qsizetype index)
{
    if (index < 0 || index >= qsizetype(m_sortedQuestions.size()) || !m_restApi)
        return;
    // The question is held by pointer from here on. The alert runs its own event loop, in which
    // the list may change, so the index must not be used after it.
    const KeloQuestionV5Ptr question = m_sortedQuestions[std::size_t(index)];
    if (!question || !question->identifier())
        return;
    post(kDeleteQuestionModalAlertWillShowNotification);
    const QPointer<TWPollingSessionModel> alive(this);
    const int answer = AlertPresenter::current().runModal(deleteQuestionAlert());
    // The session may have ended, and its model gone, while the question was up.
    if (!alive)
        return;
    post(kDeleteQuestionModalAlertDidShowNotification);
    if (answer != 0)
        return;
    // The controls stay off while the request is out. The completion turns them on again before it
    // looks at the error, so a failure does not leave the windows locked.
    postControlsEnabled(false);
    m_restApi->deleteQuestionWithQuestionID(*question->identifier(),
        MainQueue::bound(this, [this, question](const RestResult &, const VantryError &error) {
            postControlsEnabled(true);
            if (error) {
                SessionTelemetry::logHttpError(error, failureContext(__LINE__, "deleteQuestion"),
                    SessionTelemetry::idTextOrMissing(question->sessionId()),
                    SessionTelemetry::idTextOrMissing(question->identifier()));
                TWWindowControllerBase::showErrorWithMessage(
                    QString::fromLatin1(kFailedToDeleteQuestionMessage));
                return;
            }
            // The list may have been reloaded while the request ran: remove the question itself,
            // wherever it now stands.
            const auto found = std::find_if(m_sortedQuestions.begin(), m_sortedQuestions.end(),
                [&](const KeloQuestionV5Ptr &q) { return q && q->identifier() == question->identifier(); });
            // A reload may have dropped the question already; then there is nothing to remove or
            // announce.
            if (found == m_sortedQuestions.end())
                return;
            // The position and the end date are read before erase, which makes the iterator
            // invalid. Listeners get the index the question had: the third of five is reported as
            // 2.
            const qlonglong removedAt = qlonglong(found - m_sortedQuestions.begin());
            const bool stopPoll = !(*found)->endDate().has_value();
            m_sortedQuestions.erase(found);
            updateResultsAdapters();
            emit sortedQuestionsChanged();
            post(kOnQuestionDeletedNotification,
                { { QString::fromLatin1(kStopPollKey), stopPoll },
                    { QString::fromLatin1(kIndexKey), removedAt } });
            post(kUpdateResultsViewModelPropertyBindingsNotification);
            post(kUpdateQuestionImagesCollectionViewSelectionNotification);
        }));
}

void TWPollingSessionModel::toggleSessionQuestionScreenshotsViewable()
{
    // The flag picks the switch: true for the question screenshots, false for the results.
    toggleSessionVisibility(true);
}

void TWPollingSessionModel::toggleSessionResultsViewable()
{
    toggleSessionVisibility(false);
}

// A choice still on its way to the service wins over the value stored in the session, so the
// switch shows the click at once. Without a past session both switches read as off.
bool TWPollingSessionModel::isSessionVisibilityShown(bool isScreenshots) const
{
    if (!m_pastSession)
        return false;
    const VisibilityChoice &choice = isScreenshots ? m_screenshotsVisibility : m_resultsVisibility;
    return choice.chosen.value_or(
        isScreenshots ? m_pastSession->questionScreenshotsViewable() : m_pastSession->resultsViewable());
}

// Reads the course's session list again and copies both visibility values from the entry with the
// same identifier. The session must not be null. If the read fails or the session is not in the
// list, the values stay as they are and no error is shown.
void TWPollingSessionModel::readBackSessionVisibility(const PastSessionV3Ptr &session)
{
    if (!m_restApi || !m_course || m_course->identifier().isEmpty() || !session->identifier())
        return;
    // One counter serves both switches, so a click on either of them while the read is out makes
    // its result be ignored.
    const quint64 askedAt = m_visibilityChanges;
    m_restApi->sessionHistoryWithCourseId(m_course->identifier(),
        MainQueue::bound(
            this, [this, session, askedAt](const PastSessionListV3Ptr &list, const VantryError &error) {
                // A change made meanwhile knows better than this read.
                if (error || !list || m_visibilityChanges != askedAt)
                    return;
                for (const PastSessionV3Ptr &each : list->sessions()) {
                    if (each && each->identifier() == session->identifier()) {
                        session->setResultsViewable(each->resultsViewable());
                        session->setQuestionScreenshotsViewable(each->questionScreenshotsViewable());
                        post(kUpdateResultsViewModelPropertyBindingsNotification);
                        return;
                    }
                }
            }));
}

// Turns a switch from what it shows now, not from what the service has confirmed. Say the stored
// value is off. The first click chooses on, with 1 change out; a second click before the reply
// chooses off, with 2 out. The first reply leaves 1 out and the choice at off, and the second
// leaves none and clears the choice.
void TWPollingSessionModel::toggleSessionVisibility(bool isScreenshots)
{
    if (!m_pastSession || !m_restApi)
        return;
    // The completion keeps this session, so the reply is written to the one that was clicked.
    const PastSessionV3Ptr session = m_pastSession;
    const bool viewable = !isSessionVisibilityShown(isScreenshots);
    ++m_visibilityChanges;
    VisibilityChoice &choice = isScreenshots ? m_screenshotsVisibility : m_resultsVisibility;
    choice.chosen = viewable;
    ++choice.out;
    // The window stays usable while the change is out (its switch shows the choice and says it is still
    // sending): a newer click takes this change over on the service, and both complete in the order they
    // were made, the last completion carrying the last choice.
    post(kUpdateResultsViewModelPropertyBindingsNotification);
    const auto completion = MainQueue::bound(
        this, [this, session, viewable, isScreenshots](const RestResult &, const VantryError &error) {
            VisibilityChoice &choice = isScreenshots ? m_screenshotsVisibility : m_resultsVisibility;
            // Once no change is out the choice is dropped and the switch shows the session's
            // stored value again: the old one after a failure, or the one written below after a
            // success. That write comes before the notification, so the switch does not jump back
            // in between.
            if (--choice.out == 0)
                choice.chosen.reset();
            if (error) {
                // A newer change of the same took this one over and completes right after with this same
                // answer: one failure, told once, by it.
                if (choice.out > 0)
                    return;
                SessionTelemetry::logHttpError(error,
                    failureContext(__LINE__,
                        isScreenshots ? "toggleSessionQuestionScreenshotsViewable"
                                      : "toggleSessionResultsViewable"),
                    SessionTelemetry::idTextOrMissing(session->identifier()));
                post(kUpdateResultsViewModelPropertyBindingsNotification);
                // An older change this one took over may have been carried out all the same: what the
                // students see is read back, not assumed to be what was confirmed before.
                readBackSessionVisibility(session);
                TWWindowControllerBase::showErrorWithMessage(
                    QString::fromLatin1(kFailedToUpdateResultsSettingMessage));
                return;
            }
            if (isScreenshots)
                session->setQuestionScreenshotsViewable(viewable);
            else
                session->setResultsViewable(viewable);
            post(kUpdateResultsViewModelPropertyBindingsNotification);
        });
    if (isScreenshots)
        m_restApi->updateQuestionScreenshotsViewableWithSessionId(sessionIdText(), viewable, completion);
    else
        m_restApi->updateSessionResultsViewableWithSessionId(sessionIdText(), viewable, completion);
}
