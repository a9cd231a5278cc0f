/*
 * Holds the state of one quizzing session, live or saved, and carries the instructor's changes to
 * the service. Loaded session info rebuilds the questions, their answer adapters and the
 * participants; pushed answers then update the answer buckets in place. Requests under way are
 * counted, and the count locks adding and deleting questions. Where a reply leaves the outcome
 * unknown, several changes are sent again or read back instead of being called failed. Feedback is
 * tracked as text in flight and text unsaved, and closing or quitting waits on both. Views learn
 * of changes through signals and notifications.
 */
#include "quizzing/model/TWQuizzingSessionModel.h"

#include "quizzing/QuizzingLog.h"
#include "quizzing/model/QuizzingAttendeesSession.h"

#include "frame/UnknownOutcome.h"
#include "live/AnswerCountMerge.h"
#include "live/ParticipantNotifications.h"
#include "results/ResultsGradingNotifications.h"
#include "results/TWExportModel.h"

#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/KeloFennicPayloadIdentifiers.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowControllerBase.h"

#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloQuestionListV5.h"
#include "records/KeloSessionV2.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNetworkIconIntervalMs = 250;
constexpr int kQuizClockIntervalMs = 1000;
constexpr qint64 kLastQuestionIndex = kMaximumQuizQuestions - 1;
constexpr qint64 kFeedbackCounterThreshold = 100;

// Questions without an identifier all map to the same empty key, where a later one replaces an
// earlier one.
QString idText(const std::optional<VantryID> &id)
{
    return id ? id->description() : QString();
}

QString failureContext(int line, const char *operation)
{
    return QString::asprintf("%d %s\n", line, operation);
}

// The index of the key in the list, compared without regard to case: the service keeps correct
// answers lower-cased while the views hand them as shown.
qsizetype indexOfAnswer(const JsonListPtr &answers, const QString &answer)
{
    // -1 stands both for a missing list and for an answer that is not in it.
    if (!answers)
        return -1;
    for (qsizetype i = 0; i < answers->size(); ++i)
        if (answers->at(i).toString().compare(answer, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

TWQuizzingSessionModel::TWQuizzingSessionModel(const KeloQuizV1Ptr &quiz, const KeloCoursePtr &course,
    const JsonDictPtr &courseDictionary, const KeloAllUserSettingsV1Ptr &allUserSettings,
    const VantryID &sessionId, const std::shared_ptr<FacilitatorSocketApi> &socketApi,
    TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
{
    // Comes first in both constructors: it sets the defaults and connects the timers, and the
    // lines after it change what differs between a live and a saved session.
    commonSetUp(resolver);
    // A null quiz is not taken, because setSessionInfo(), the grading and the participant counts
    // use m_quiz without a test.
    if (quiz)
        m_quiz = quiz;
    m_course = course;
    m_courseDictionary = courseDictionary;
    // "Don't show this again" holds for live sessions as for the history.
    m_allUserSettings = allUserSettings;
    m_isWarningMessageHidden = allUserSettings && allUserSettings->resultsWarningMessageHidden();
    m_sessionId = sessionId;
    // Used through lock() at each send, so this model does not keep the socket alive. Once the
    // socket's owner has dropped it, grades and the results option go over the REST service.
    m_socketApi = socketApi;
    m_isSavedSession = false;
    m_studentFeedbackMessage = QString::fromLatin1(kLiveStudentFeedbackMessage);
}

TWQuizzingSessionModel::TWQuizzingSessionModel(
    const VantryID &sessionId, const KeloCoursePtr &course, TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
{
    commonSetUp(resolver);
    // Decides later on how a load is announced, whether the export button shows and whether the
    // window takes the quiz's name as its title. No socket is set here, so changes to a saved
    // session go over the REST service.
    m_isSavedSession = true;
    m_isQuestionTableToolbarContainerViewHidden = true;
    m_sessionId = sessionId;
    m_course = course;
    m_studentFeedbackMessage = QString::fromLatin1(kPastStudentFeedbackMessage);
}

TWQuizzingSessionModel::~TWQuizzingSessionModel()
{
    cleanup();
}

void TWQuizzingSessionModel::commonSetUp(TWDependencyResolver &resolver)
{
    // Only the address is kept, and restApi() asks it anew for each request, so the resolver must
    // outlive this model.
    m_resolver = &resolver;
    // Quitting, by whatever way, asks the feedback first.
    TWUnsavedTextRegistry::add(this, [this](bool mayAsk, TWUnsavedTextRegistry::Finish finish) {
        saveFeedbackBeforeQuitting(mayAsk, std::move(finish));
    });
    m_networkIconFrameCount = 0;
    m_networkIconTimer.setInterval(kNetworkIconIntervalMs);
    connect(&m_networkIconTimer, &QTimer::timeout, this, &TWQuizzingSessionModel::animateNetworkIcon);
    m_networkIconTimer.start();
    m_timer.setInterval(kQuizClockIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TWQuizzingSessionModel::updateTime);
    m_answerAndResultsWindowTitle = QString::fromLatin1(kAnswersAndResultsTitle);
    m_time = formattedQuizTime(0);
    m_isStartQuizButtonEnabled = true;
    m_isEndQuizButtonHidden = true;
    m_isQuizzingEditCourseSettingsEnabled = true;
    m_feedbackString = QStringLiteral("");
    m_isSessionSettingsButtonEnabled = true;
    m_exportModel = new TWExportModel(resolver, this);
    connect(m_exportModel, &TWExportModel::downloadInProgressChanged, this, [this](bool inProgress) {
        m_isExportProgressIndicatorHidden = !inProgress;
        emit displayChanged();
    });
    // The setters are used instead of plain assignments so that the flags derived from each value
    // start out in step with it: setIsQuizActive(false), for example, also shows the start button,
    // hides the end button and works out the add and delete buttons.
    setIsSessionSettingsWindowVisible(false);
    setIsQuizActive(false);
    setIsCurrentlySelectedQuestionGraded(false);
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kQuizzingParticipantsCountShouldUpdateNotification), nullptr,
        [this](const Notification &notification) { participantsCountShouldUpdate(notification); });
}

void TWQuizzingSessionModel::cleanup()
{
    // The observer's closure holds this object, so it has to go before the object does. The
    // destructor calls this again after an owner has: the export model is null by then, and
    // stopping a stopped timer does nothing.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_exportModel) {
        m_exportModel->cleanup();
        // deleteLater() leaves the export model alive until the event loop runs again; without the
        // disconnect its signals could still reach this model in between.
        m_exportModel->disconnect(this);
        m_exportModel->deleteLater();
        m_exportModel = nullptr;
    }
    m_networkIconTimer.stop();
    m_timer.stop();
}

std::shared_ptr<FacilitatorCredentialedRestApi> TWQuizzingSessionModel::restApi() const
{
    // May be null, so every caller tests the result before it counts a request as begun.
    std::shared_ptr<FacilitatorCredentialedRestApi> api
        = m_resolver ? m_resolver->getFacilitatorCredentialedRestApiService() : nullptr;
    if (!api)
        qCWarning(lcKeloQuizzing) << "No signed-in service: the request is not sent";
    return api;
}

void TWQuizzingSessionModel::post(const char *name, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
}

QString TWQuizzingSessionModel::sessionIdText() const
{
    return m_sessionId ? m_sessionId->description()
                       : QString::fromLatin1(KeloFennicPayloadIdentifiers::kMissing);
}

// ---- Set-up from the session info ----

void TWQuizzingSessionModel::setSessionInfo(const KeloSessionInfoV2Ptr &sessionInfo)
{
    // Runs after the first load and again after a question was added or deleted, the settings were
    // changed or the quiz was read back, so it replaces an existing state as well as filling an
    // empty one.
    m_sessionInfo = sessionInfo;
    if (!sessionInfo)
        return;
    // Its points per question are handed to the set-up directly, because m_quiz takes them over
    // only further down. The points m_quiz holds now serve only when the info comes without a
    // session.
    const KeloSessionV2Ptr session = sessionInfo->session();
    // The session's own points per question pay its correct answers, also those it came with.
    setupQuestionsFromQuestions(
        sessionInfo->questionList() ? sessionInfo->questionList()->questions() : QuizQuestionList {},
        session ? session->defaultPointsPerQuestion() : m_quiz->pointsPerQuestion().toDouble());
    setupParticipantsFromParticipants(sessionInfo->participantList());
    if (session) {
        m_isStudentResultsViewable = session->resultsViewable();
        m_studentFeedbackButtonState = session->resultsViewable() ? 1 : 0;
    }
    // Depends on the adapters just rebuilt: feedback can be opened to students once each question
    // has a correct answer.
    m_isStudentFeedbackButtonEnabled = isAllQuestionsGraded();
    if (!m_sortedQuestions.empty()) {
        m_selectedQuestion = m_sortedQuestions.front();
        // The export button shows for a saved session and hides for a live one; without questions
        // the flag stays as it was.
        m_isExportButtonHidden = !m_isSavedSession;
        emit selectedQuestionChanged();
    }
    if (session) {
        m_quiz->setName(session->sessionName());
        m_quiz->setCourseId(session->courseId());
        m_quiz->setEndDate(session->endDate());
        m_quiz->setNumberOfQuestions(int64_t(session->questionCount()));
        m_quiz->setPointsPerQuestion(session->defaultPointsPerQuestion());
        m_quiz->setDefaultQuestionType(int64_t(session->defaultQuestionType()));
    }
    if (m_isSavedSession)
        m_answerAndResultsWindowTitle = m_quiz->name();
    m_totalQuestions = qint64(m_sortedQuestions.size());
    updateAddDeleteQuestionButtonsEnabledState();
    emit displayChanged();
    post(kQuizzingUpdateStateNotification);
}

void TWQuizzingSessionModel::setupQuestionsFromQuestions(
    const QuizQuestionList &questions, double pointsPerQuestion)
{
    // Null questions are left out here, which lets the rest of the model use the entries of this
    // list without a test. The order is the one the service sent; nothing is sorted, whatever the
    // name suggests.
    m_sortedQuestions.clear();
    for (const KeloQuestionV5Ptr &question : questions)
        if (question)
            m_sortedQuestions.push_back(question);
    if (m_sortedQuestions.empty())
        return;
    m_questions.clear();
    m_answers.clear();
    for (const KeloQuestionV5Ptr &question : m_sortedQuestions) {
        // The key keeps the identifier's own case. Ids that come with pushed answers may differ in
        // case, which is why setQuestionAnswerBuckets() compares them without regard to it.
        const QString key = idText(question->identifier());
        m_questions.insert(key, question);
        m_answers.insert(key, QuestionAnswerAdapter::adapterWithQuestion(question, pointsPerQuestion));
    }
}

void TWQuizzingSessionModel::setupParticipantsFromParticipants(
    const KeloParticipantInfoListV2Ptr &participants)
{
    if (!participants)
        return;
    // Merges into what is known instead of replacing it. A user shown with 7 answers who comes
    // with 5 in an older reload keeps 7, and a user not seen before is compared with 0. Submitted
    // users are added to the list, and none is taken off it here.
    for (const KeloParticipantInfoV2Ptr &participant : participants->participants()) {
        if (!participant || !participant->userId())
            continue;
        // Lower case is the form in which the progress, the submissions and the current
        // participants are keyed; a lookup with the id as sent could miss.
        const QString userId = participant->userId()->description().toLower();
        // A participant's answers only grow in a quiz: a reload older than a push never lowers the count.
        m_participantProgress.insert(
            userId, std::max(m_participantProgress.value(userId), qint64(participant->questionsAnswered())));
        if (participant->assessmentSubmitted() && !m_submittedParticipants.contains(userId))
            m_submittedParticipants.append(userId);
    }
    // The count follows the list it counts, so a session loaded again (a reconnect) shows its submissions
    // at once rather than after the next one.
    setSubmittedQuizzes(m_submittedParticipants.size());
}

// ---- Participants ----

bool TWQuizzingSessionModel::addSubmittedParticipant(const QString &userId)
{
    const QString id = userId.toLower();
    // False for an empty id and for a user already counted, so a submission reported twice raises
    // the count once and the caller can tell whether it was new.
    if (id.isEmpty() || m_submittedParticipants.contains(id))
        return false;
    m_submittedParticipants.append(id);
    setSubmittedQuizzes(m_submittedParticipants.size());
    return true;
}

void TWQuizzingSessionModel::setSubmittedQuizzes(qint64 count)
{
    m_submittedQuizzes = count;
    emit participantsChanged();
}

qint64 TWQuizzingSessionModel::remainingQuizzes() const
{
    // The two counts arrive by separate ways, so submissions can run ahead of the attendance: 12
    // submitted of 10 known gives 0, not -2.
    return std::max<qint64>(0, m_allParticipantsCount - m_submittedQuizzes);
}

void TWQuizzingSessionModel::setCurrentParticipants(const QuizParticipantList &participants)
{
    m_currentParticipants = participants;
    m_currentParticipantIds.clear();
    for (const TWQuizzingSessionAttendeeAdapterPtr &participant : participants)
        if (participant)
            m_currentParticipantIds.insert(participant->userId().toLower());
    m_currentParticipantCount = participants.size();
    emit participantsChanged();
}

void TWQuizzingSessionModel::setAllParticipants(const QuizParticipantList &participants)
{
    m_allParticipants = participants;
    m_allParticipantsCount = participants.size();
    emit participantsChanged();
}

// Sets the count apart from the list, so it need not equal m_allParticipants.size() until
// setAllParticipants() is next called. remainingQuizzes() goes by this count.
void TWQuizzingSessionModel::setAllParticipantsCount(qint64 count)
{
    m_allParticipantsCount = count;
    emit participantsChanged();
}

void TWQuizzingSessionModel::setEffectiveTotalQuestions(qint64 total)
{
    m_effectiveTotalQuestions = total;
    emit participantsChanged();
}

void TWQuizzingSessionModel::setEffectiveAnsweredQuestions(qint64 answered)
{
    m_effectiveAnsweredQuestions = answered;
    emit participantsChanged();
}

void TWQuizzingSessionModel::participantsCountShouldUpdate(const Notification &notification)
{
    // A notification without the key reads as 0 participants, since an invalid QVariant converts
    // to 0.
    setAllParticipantsCount(
        notification.userInfo.value(QString::fromLatin1(kQuizzingAttendeesCountKey)).toLongLong());
}

void TWQuizzingSessionModel::updateParticipantIsClickerState(const QList<KeloAnswerUpdatePtr> &updates)
{
    // A batch of a big class holds thousands of answers: each user's mark is looked up, not searched
    // for. Within an update a user's first answer counts; a later update overrides an earlier one.
    QHash<QString, bool> isClicker;
    for (const KeloAnswerUpdatePtr &update : updates) {
        const JsonListPtr userAnswers = update ? update->userAnswers() : nullptr;
        if (!userAnswers)
            continue;
        QSet<QString> seen;
        for (const JsonValue &entry : *userAnswers) {
            const JsonDictPtr answer = entry.toDictionary();
            if (!answer)
                continue;
            const QString userId = answer->value(QStringLiteral("userId")).toString().toLower();
            // If one update lists a user first as a clicker and then as none, the user stays a
            // clicker. The set starts empty for the next update, so an entry there replaces that
            // mark.
            if (!seen.contains(userId)) {
                seen.insert(userId);
                isClicker.insert(userId, answer->value(QStringLiteral("isClicker")).toBool());
            }
        }
    }
    // Participants the batch does not name keep the mark they had.
    if (!isClicker.isEmpty()) {
        for (const TWQuizzingSessionAttendeeAdapterPtr &participant : std::as_const(m_allParticipants)) {
            const auto found = isClicker.constFind(participant->userId().toLower());
            if (found != isClicker.cend())
                participant->setIsClicker(found.value());
        }
    }
    // Runs even when the batch held no marks, so the answer counts and names in the dictionaries
    // are brought up to date too.
    updateAllParticipantsDictionaries();
}

void TWQuizzingSessionModel::updateQuizSubmittedCountAfterResponseWasReceived()
{
    // For clicker users, having answered everything counts as having submitted. With 10 questions
    // a count of 10 puts the user on the list, and a count of 9 takes the user off again. The
    // others are passed over here; their submissions come from addSubmittedParticipant() and from
    // the session info.
    const int64_t questions = m_quiz->numberOfQuestions();
    for (const TWQuizzingSessionAttendeeAdapterPtr &participant : std::as_const(m_allParticipants)) {
        if (!participant->isClicker())
            continue;
        const QString id = participant->userId().toLower();
        if (participant->answerCount() == questions) {
            if (!m_submittedParticipants.contains(id)) {
                m_submittedParticipants.append(id);
                setSubmittedQuizzes(m_submittedParticipants.size());
            }
        } else if (m_submittedParticipants.removeAll(id) > 0) {
            setSubmittedQuizzes(m_submittedParticipants.size());
        }
    }
}

void TWQuizzingSessionModel::updateAllParticipantsDictionaries()
{
    // Each participant's dictionary replaces the first one of the same user, else is added: the
    // positions are indexed once, so a class of thousands costs one pass.
    QHash<QString, qsizetype> positions;
    // Walks from the back because an insert replaces the position stored before: of two
    // dictionaries for the same user at 2 and 5, position 2 is the one left at the end.
    for (qsizetype i = m_allParticipantsDictionaries->size() - 1; i >= 0; --i)
        if (const JsonDictPtr existing = m_allParticipantsDictionaries->at(i).toDictionary())
            positions.insert(existing->value(QString::fromLatin1(kParticipantUserIdKey)).toString(), i);
    for (const TWQuizzingSessionAttendeeAdapterPtr &participant : std::as_const(m_allParticipants)) {
        // Missing progress info becomes an empty dictionary, so whoever reads the entry finds a
        // dictionary there and not null.
        const JsonDictPtr dictionary
            = JsonDict::create({ { QString::fromLatin1(kParticipantUserIdKey), participant->userId() },
                { QString::fromLatin1(kParticipantNameKey), participant->name() },
                { QString::fromLatin1(kParticipantAnswerCountKey), participant->answerCount() },
                { QString::fromLatin1(kParticipantIsQuizSubmittedKey), participant->isQuizSubmitted() },
                { QString::fromLatin1(kParticipantProgressInfoKey),
                    participant->progressInfo() ? participant->progressInfo() : JsonDict::create() },
                { QString::fromLatin1(kParticipantIsClickerKey), participant->isClicker() } });
        const auto found = positions.constFind(participant->userId());
        if (found != positions.cend()) {
            (*m_allParticipantsDictionaries)[found.value()] = dictionary;
        } else {
            // The size before the append is the position the new dictionary will get. Recording it
            // makes a second participant with the same id in this pass replace the entry instead
            // of adding another.
            positions.insert(participant->userId(), m_allParticipantsDictionaries->size());
            m_allParticipantsDictionaries->append(dictionary);
        }
    }
    emit participantsChanged();
}

double TWQuizzingSessionModel::getSumOfAllAnswers() const
{
    const int64_t questions = m_quiz->numberOfQuestions();
    double sum = 0;
    for (const TWQuizzingSessionAttendeeAdapterPtr &participant : m_allParticipants) {
        // A clicker user with all questions answered counts as submitted here even if
        // updateQuizSubmittedCountAfterResponseWasReceived() has not put the user on the list yet.
        const bool submitted = m_submittedParticipants.contains(participant->userId().toLower())
            || (participant->isClicker() && participant->answerCount() == questions);
        // Submitting weighs as one step beyond the last question. With 10 questions a participant
        // who submitted adds 11, one who answered all without submitting adds 10, and one with 4
        // answers adds 4.
        sum += submitted ? double(questions + 1) : double(participant->answerCount());
    }
    return sum;
}

TWAttendeesQuizzingSessionPtr TWQuizzingSessionModel::attendeesSession()
{
    // Made on first use and then shared. The view refers back to the model by a guarded pointer
    // only, so the two do not keep each other alive.
    if (!m_attendeesSession)
        m_attendeesSession = std::make_shared<QuizzingAttendeesSession>(this);
    return m_attendeesSession;
}

QuestionAnswerAdapterPtr TWQuizzingSessionModel::adapterForQuestion(const KeloQuestionV5Ptr &question) const
{
    // Null for a null question and for one whose identifier has no adapter, so callers have to
    // test the result.
    return question ? m_answers.value(idText(question->identifier())) : nullptr;
}

void TWQuizzingSessionModel::updateQuestionAnswerBuckets(const QList<KeloAnswerUpdatePtr> &updates)
{
    if (updates.isEmpty())
        return;
    for (const KeloAnswerUpdatePtr &update : updates)
        if (update && update->questionId()) {
            // One serial runs across all questions and grows by one with each push.
            // reloadLiveSession() notes it when it asks, and a question with a higher number here
            // was pushed to since then.
            m_lastAnswerPush.insert(update->questionId()->description().toLower(), ++m_answerPushSerial);
            setQuestionAnswerBuckets(update->questionId()->description(), update->questionAnswerBuckets());
        }
    post(kQuizzingDidReceiveResponseNotification);
}

void TWQuizzingSessionModel::setQuestionAnswerBuckets(const QString &questionId, const JsonDictPtr &buckets)
{
    // The buckets have up to three holders: the adapter that the counts are shown from, the
    // question in the map, and the selected question in case it is not the same object as the one
    // in the map. An id that matches none of them changes nothing.
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it)
        if (it.key().compare(questionId, Qt::CaseInsensitive) == 0) {
            it.value()->setAnswersFromBuckets(buckets);
            break;
        }
    for (auto it = m_questions.begin(); it != m_questions.end(); ++it)
        if (it.key().compare(questionId, Qt::CaseInsensitive) == 0) {
            it.value()->setQuestionAnswerBuckets(buckets);
            break;
        }
    if (m_selectedQuestion
        && idText(m_selectedQuestion->identifier()).compare(questionId, Qt::CaseInsensitive) == 0)
        m_selectedQuestion->setQuestionAnswerBuckets(buckets);
}

// ---- Selection and controls ----

void TWQuizzingSessionModel::setCurrentQuestionIndex(qint64 index)
{
    // Held within the largest quiz allowed, not within the present list, so the index may point
    // past the last question for a while. The selected question is limited to the list separately:
    // with 3 questions an index of 3 stays 3, while the question at 2 is selected.
    m_currentQuestionIndex = std::clamp<qint64>(index, 0, kLastQuestionIndex);
    const qint64 count = qint64(m_sortedQuestions.size());
    if (count == 0)
        m_selectedQuestion = nullptr;
    else
        m_selectedQuestion = m_sortedQuestions[std::size_t(std::min(m_currentQuestionIndex, count - 1))];
    // Comes after the new selection, because it looks up the graded state of m_selectedQuestion.
    toggleIsCurrentlySelectedQuestionGraded();
    m_questionNumberLabel = m_selectedQuestion
        ? QString::fromLatin1(kQuestionNumberFormat).arg(m_selectedQuestion->questionNumber())
        : QString();
    m_isPreviousQuestionButtonEnabled = m_currentQuestionIndex != 0;
    // With no questions count - 1 is -1, and even index 0 is not below it, so the button is
    // disabled.
    m_isNextQuestionButtonEnabled = m_currentQuestionIndex < count - 1;
    updateAddDeleteQuestionButtonsEnabledState();
    emit currentQuestionIndexChanged();
    emit selectedQuestionChanged();
    emit displayChanged();
}

KeloQuestionV5Ptr TWQuizzingSessionModel::currentQuestion() const
{
    // Null while the index lies past the list, where m_selectedQuestion would fall back on the
    // last question. Grading goes by this one, so it does nothing in that state rather than
    // marking a neighbour.
    if (m_currentQuestionIndex < 0 || m_currentQuestionIndex >= qint64(m_sortedQuestions.size()))
        return nullptr;
    return m_sortedQuestions[std::size_t(m_currentQuestionIndex)];
}

void TWQuizzingSessionModel::updateAddDeleteQuestionButtonsEnabledState()
{
    const qsizetype count = qsizetype(m_sortedQuestions.size());
    // Any request under way locks both buttons, whatever it is for: its reply may be about to
    // replace the question list.
    if (m_networkRequestCount >= 1) {
        m_isAddQuestionButtonEnabled = false;
        m_isDeleteQuestionButtonEnabled = false;
    } else {
        m_isAddQuestionButtonEnabled = count != kMaximumQuizQuestions && !m_isQuizActive && !m_isQuizComplete;
        // A quiz keeps at least one question, and deleteQuestion() has the same test. Both buttons
        // also stay off while a quiz runs and once it is complete.
        m_isDeleteQuestionButtonEnabled = count != 1 && !m_isQuizActive && !m_isQuizComplete;
    }
    emit displayChanged();
}

void TWQuizzingSessionModel::setNetworkRequestCount(qint64 count)
{
    m_networkRequestCount = count;
    updateAddDeleteQuestionButtonsEnabledState();
    emit networkRequestCountChanged();
}

void TWQuizzingSessionModel::beginRequest()
{
    // Each call needs exactly one endRequest() when the reply comes, on failure too, or adding and
    // deleting questions stays locked.
    setNetworkRequestCount(m_networkRequestCount + 1);
}

void TWQuizzingSessionModel::endRequest()
{
    // Never below 0: from -1 the next request would bring the count only to 0, and the buttons
    // would be enabled while it runs.
    setNetworkRequestCount(std::max<qint64>(0, m_networkRequestCount - 1));
}

void TWQuizzingSessionModel::setIsSessionSettingsWindowVisible(bool visible)
{
    m_isSessionSettingsWindowVisible = visible;
    m_isModalSessionOverlayHidden = !visible;
    emit isSessionSettingsWindowVisibleChanged();
    emit displayChanged();
}

void TWQuizzingSessionModel::setIsCurrentlySelectedQuestionGraded(bool graded)
{
    m_isCurrentlySelectedQuestionGraded = graded;
    m_isAnswerScoresViewHidden = !graded;
    m_isGradedBadgeHidden = !graded;
    emit isCurrentlySelectedQuestionGradedChanged();
    emit displayChanged();
}

void TWQuizzingSessionModel::setIsStudentResultsViewable(bool viewable)
{
    m_isStudentResultsViewable = viewable;
    emit displayChanged();
}

void TWQuizzingSessionModel::setStudentFeedbackButtonState(qint64 state)
{
    m_studentFeedbackButtonState = state;
    emit displayChanged();
}

void TWQuizzingSessionModel::setAnswerAndResultsWindowTitle(const QString &title)
{
    m_answerAndResultsWindowTitle = title;
    emit displayChanged();
}

void TWQuizzingSessionModel::setAllUserSettings(const KeloAllUserSettingsV1Ptr &settings)
{
    m_allUserSettings = settings;
    m_isWarningMessageHidden = settings && settings->resultsWarningMessageHidden();
    emit displayChanged();
}

void TWQuizzingSessionModel::setIsOpenedFromSessionHistory(bool opened)
{
    m_isOpenedFromSessionHistory = opened;
    // Works one way only: passing false leaves the warning as it was and does not bring it back.
    if (opened)
        m_isWarningMessageHidden = true;
    emit displayChanged();
}

// ---- Graded state ----

bool TWQuizzingSessionModel::isQuestionGraded(const KeloQuestionV5Ptr &question) const
{
    const QuestionAnswerAdapterPtr adapter = adapterForQuestion(question);
    // Graded means that at least one answer is marked correct; points alone do not make a question
    // graded.
    return adapter && adapter->correctAnswers() && adapter->correctAnswers()->size() > 0;
}

bool TWQuizzingSessionModel::isAllQuestionsGraded() const
{
    qsizetype graded = 0;
    for (const QuestionAnswerAdapterPtr &adapter : m_answers)
        if (adapter->correctAnswers() && adapter->correctAnswers()->size() > 0)
            ++graded;
    // The adapters and the questions are filled together under the same keys, so equal counts mean
    // that none is left out. Without any question 0 equals 0 and the result is true, while
    // isAnyQuestionGraded() gives false.
    return graded == m_questions.size();
}

bool TWQuizzingSessionModel::isAnyQuestionGraded() const
{
    for (const QuestionAnswerAdapterPtr &adapter : m_answers)
        if (adapter->correctAnswers() && adapter->correctAnswers()->size() > 0)
            return true;
    return false;
}

bool TWQuizzingSessionModel::isAnyQuestionHaveFeedback() const
{
    return std::any_of(m_sortedQuestions.cbegin(), m_sortedQuestions.cend(),
        [](const KeloQuestionV5Ptr &q) { return !q->instructorFeedback().isEmpty(); });
}

void TWQuizzingSessionModel::toggleIsCurrentlySelectedQuestionGraded()
{
    const bool graded = isQuestionGraded(m_selectedQuestion);
    // Goes through the setter on a real change only, which spares the views signals that would
    // tell them nothing new.
    if (graded != m_isCurrentlySelectedQuestionGraded)
        setIsCurrentlySelectedQuestionGraded(graded);
}

// ---- Quiz state and clock ----

void TWQuizzingSessionModel::setIsQuizActive(bool active)
{
    m_isQuizActive = active;
    // Must follow the assignment above, since it reads m_isQuizActive to decide about the buttons.
    updateAddDeleteQuestionButtonsEnabledState();
    m_isQuizzingEditCourseSettingsEnabled = !active;
    m_isStartQuizButtonHidden = active;
    m_isEndQuizButtonHidden = !active;
    m_isSettingsButtonEnabled = !active;
    if (active) {
        // The branch for an inactive quiz does not set this flag and the next one back, so ending
        // a quiz leaves both as the start put them.
        m_isSessionSettingsButtonEnabled = false;
        m_isQuestionTableToolbarContainerViewHidden = true;
        // The clock counts from here, so making the quiz active a second time starts it at zero
        // again.
        m_interval = VantryDate::now().timeIntervalSince1970();
        m_timer.stop();
        m_timer.start();
        // Shows 0:00 at once; the timer's first tick comes only after a second, and the old time
        // would stand until then.
        updateTime();
    } else {
        m_timer.stop();
    }
    emit isQuizActiveChanged();
    emit displayChanged();
}

void TWQuizzingSessionModel::setIsQuizComplete(bool complete)
{
    m_isQuizComplete = complete;
    // setIsQuizActive() writes this flag too, and the later call decides. For the button to stay
    // disabled at the end of a quiz, the quiz has to be made inactive before it is made complete.
    m_isSettingsButtonEnabled = !complete;
    updateAddDeleteQuestionButtonsEnabledState();
    emit isQuizCompleteChanged();
    emit displayChanged();
}

QString TWQuizzingSessionModel::formattedQuizTime(double elapsedSeconds)
{
    // A negative time counts as 0, and anything above the cap stays at the cap.
    const double elapsed = std::clamp(elapsedSeconds, 0.0, kQuizClockCapSeconds);
    int minutes = int(std::floor(elapsed / 60.0));
    // Rounded to the nearest second: 125.4 gives 2 minutes, then floor(5.4 + 0.5) = 5, shown as
    // "2:05".
    int seconds = int(std::floor(elapsed - 60.0 * minutes + 0.5));
    // Rounding can reach 60: 59.6 gives 0 minutes and floor(60.1) = 60 seconds, which has to
    // become "1:00" and not "0:60".
    if (seconds > 59) {
        ++minutes;
        seconds = 0;
    }
    return minutes > 9 ? QString::asprintf("%2d:%02d", minutes, seconds)
                       : QString::asprintf("%1d:%02d", minutes, seconds);
}

void TWQuizzingSessionModel::updateTime()
{
    // Worked out from the start time at each tick rather than counted up, so late or missed ticks
    // do not add an error. If the system clock is set back behind the start, the difference is
    // negative and "0:00" shows.
    m_time = formattedQuizTime(VantryDate::now().timeIntervalSince1970() - m_interval);
    emit timeChanged();
}

void TWQuizzingSessionModel::animateNetworkIcon()
{
    // Runs 0, 1, 2, 3 and back to 0. At 250 ms a frame that is one round a second, from
    // construction until cleanup().
    m_networkIconFrameCount = (m_networkIconFrameCount + 1) % 4;
    emit networkIconFrameCountChanged();
}

// ---- The live session's windows ----

void TWQuizzingSessionModel::setWindowLevel(int level)
{
    m_windowLevel = level;
    emit windowLevelChanged(level);
}

void TWQuizzingSessionModel::setIsStartQuizWindowVisible(bool visible)
{
    m_isStartQuizWindowVisible = visible;
    emit isStartQuizWindowVisibleChanged(visible);
}

void TWQuizzingSessionModel::setIsAnswersAndResultsWindowVisible(bool visible)
{
    m_isAnswersAndResultsWindowVisible = visible;
    emit isAnswersAndResultsWindowVisibleChanged(visible);
}

void TWQuizzingSessionModel::setIsQuizzingSessionWindowVisible(bool visible)
{
    m_isQuizzingSessionWindowVisible = visible;
    emit isQuizzingSessionWindowVisibleChanged(visible);
}

// ---- Feedback editing ----

void TWQuizzingSessionModel::setFeedbackString(const QString &feedback)
{
    m_feedbackString = feedback;
    // QString::size() counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, takes two off the limit.
    setFeedbackTextCount(feedback.size());
}

void TWQuizzingSessionModel::setFeedbackTextCount(qint64 count)
{
    m_feedbackTextCount = count;
    const qint64 remaining = std::max<qint64>(0, kFeedbackCharacterLimit - count);
    // The counter appears when 100 or fewer characters are left: at 101 it is hidden, at 100 it
    // reads "100 characters left", at 1 "1 character left". Text over the limit shows 0 rather
    // than a negative number. While the counter is hidden its string is not updated.
    m_isFeedbackCounterTextfieldHidden = remaining > kFeedbackCounterThreshold;
    if (!m_isFeedbackCounterTextfieldHidden)
        m_feedbackCounterString = QString::asprintf("%lu %s left", static_cast<unsigned long>(remaining),
            remaining == 1 ? "character" : "characters");
    emit displayChanged();
}

// ---- Failures ----

void TWQuizzingSessionModel::logFailure(const VantryError &error, int line, const char *operation) const
{
    qCWarning(lcKeloQuizzing) << operation << "failed:" << error.code()
                              << error.message().value_or(QString());
    // Callers also come here when the reply had no error but no content either, so the payload may
    // be built from an error that is not set.
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(failureContext(line, operation));
    payload.setSessionId(sessionIdText());
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

void TWQuizzingSessionModel::reportFailure(
    const VantryError &error, int line, const char *operation, const char *message)
{
    // Adds a message on screen to the log entry. Loads and reloads call logFailure() alone, as
    // their failure is told by notification or only logged.
    logFailure(error, line, operation);
    TWWindowControllerBase::showErrorWithMessage(QString::fromLatin1(message));
}

// ---- Loading ----

void TWQuizzingSessionModel::loadSessionInfo()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    if (!api || !m_sessionId) {
        qCWarning(lcKeloQuizzing)
            << "The session information cannot be loaded without a service or a session";
        // Told as a failed load, after this call as a reply would be: whoever waits for it (the dashboard's
        // spinner) stops waiting.
        MainQueue::async(this, [this] { loadSessionInfoDidFail(); });
        return;
    }
    beginRequest();
    api->sessionInfoWithSessionId(*m_sessionId,
        MainQueue::bound(this, [this](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
            endRequest();
            if (error || !info) {
                logFailure(error, __LINE__, "loadSessionInfo");
                loadSessionInfoDidFail();
                return;
            }
            // The whole state is in place before either notification goes out, so an observer can
            // read the questions at once. The joined flag is set before its notification for the
            // same reason.
            setSessionInfo(info);
            if (m_isSavedSession) {
                post(kQuizzingSessionInfoDidLoadNotification);
            } else {
                m_isSessionJoined = true;
                post(kQuizzingSessionStartedNotification);
            }
        }));
}

void TWQuizzingSessionModel::reloadLiveSession(
    const std::function<void(const KeloParticipantInfoListV2Ptr &)> &loaded)
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    // The callback is called on success only. Without a service, without a session or after a
    // failed request nothing is called back, and the state shown before simply stays.
    if (!api || !m_sessionId) {
        qCWarning(lcKeloQuizzing) << "No way to load the session again after a reconnect";
        return;
    }
    beginRequest();
    // Pushes that come while the request runs may be newer than its answer.
    const quint64 askedAt = m_answerPushSerial;
    api->sessionInfoWithSessionId(*m_sessionId,
        MainQueue::bound(
            this, [this, loaded, askedAt](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
                endRequest();
                if (error || !info) {
                    logFailure(error, __LINE__, "reloadLiveSession");
                    return;
                }
                // Only the answer buckets are taken over here. The selection, the adapters with
                // their grades and the quiz settings stay, which setSessionInfo() would have
                // rebuilt.
                if (const KeloQuestionListV5Ptr questions = info->questionList())
                    for (const KeloQuestionV5Ptr &question : questions->questions()) {
                        if (!question || !question->identifier())
                            continue;
                        const QString id = idText(question->identifier());
                        const KeloQuestionV5Ptr shown = m_questions.value(id);
                        // Asked at serial 12, a question last pushed at 15 is newer than the
                        // request, and the merge decides whether what is shown stays. One last
                        // pushed at 9, or never (value 0), takes the service's buckets as they
                        // are.
                        const bool pushedSince = m_lastAnswerPush.value(id.toLower()) > askedAt;
                        if (!pushedSince || !shown
                            || !AnswerCountMerge::keepsShown(
                                shown->questionAnswerBuckets(), question->questionAnswerBuckets()))
                            setQuestionAnswerBuckets(id, question->questionAnswerBuckets());
                    }
                setupParticipantsFromParticipants(info->participantList());
                if (loaded)
                    loaded(info->participantList());
                post(kQuizzingDidReceiveResponseNotification);
            }));
}

void TWQuizzingSessionModel::loadSessionInfoDidFail()
{
    if (m_isSavedSession) {
        post(kQuizzingSessionInfoDidFailToLoadNotification);
    } else {
        // A live session counts as not joined when its info cannot be read. The error text travels
        // with the notification; no message is shown from here.
        m_isSessionJoined = false;
        post(kQuizzingSessionErrorNotification,
            { { QString::fromLatin1(kQuizzingSessionErrorKey), QString::fromLatin1(kGetSessionInfoError) } });
    }
}

// ---- Grading ----

void TWQuizzingSessionModel::updateQuestionGradesWithAnswer(const QString &answer)
{
    const KeloQuestionV5Ptr question = currentQuestion();
    const QuestionAnswerAdapterPtr adapter = adapterForQuestion(question);
    if (!question || !adapter)
        return;
    // These are the adapter's own objects, and the list is the question's as well, so a mark shows
    // locally before the service has answered.
    const JsonListPtr correct = adapter->correctAnswers();
    const JsonDictPtr scores = adapter->scores();
    // The quiz's points as they stand, never widened from single precision on the way to the service.
    const JsonValue points = m_quiz->pointsPerQuestion();
    const qsizetype found = indexOfAnswer(correct, answer);
    if (found >= 0) {
        correct->removeAt(found);
        // Points equal to the quiz's own are taken to come from the mark and go with it; other
        // points stay. With 2 points per question, marking an answer worth 0 makes it 2 and
        // unmarking makes it 0 again, whereas an answer set to 1.5 keeps 1.5 both ways.
        if (scores->contains(answer) && scores->value(answer).toDouble() == points.toDouble())
            scores->insert(answer, 0.0);
    } else {
        correct->append(answer);
        if (!scores->contains(answer) || scores->value(answer).toDouble() == 0.0)
            scores->insert(answer, points);
    }
    sendGrades(question, adapter);
}

void TWQuizzingSessionModel::updateQuestionScoresWithAnswer(const QString &answer, const JsonValue &points)
{
    updateQuestionScoresWithAnswer(currentQuestion(), answer, points);
}

// Takes the question from the caller, so points meant for one question still reach it after the
// selection has moved on. The other overload uses the current question.
void TWQuizzingSessionModel::updateQuestionScoresWithAnswer(
    const KeloQuestionV5Ptr &question, const QString &answer, const JsonValue &points)
{
    const QuestionAnswerAdapterPtr adapter = adapterForQuestion(question);
    if (!question || !adapter)
        return;
    adapter->scores()->insert(answer, points);
    sendGrades(question, adapter);
}

void TWQuizzingSessionModel::sendGrades(
    const KeloQuestionV5Ptr &question, const QuestionAnswerAdapterPtr &adapter)
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    if (!question->identifier()) {
        qCWarning(lcKeloQuizzing) << "A grade of a question without an identifier is not sent";
        return;
    }
    const VantryID questionId = *question->identifier();
    const JsonListPtr correct = adapter->correctAnswers();
    const JsonDictPtr scores = adapter->scores();
    // Holds all correct answers and all points of the question, not just the latest change, which
    // is what allows the same request to be repeated.
    auto request = std::make_shared<QuestionGradeUpdateRequest>(correct, false, scores);
    const std::shared_ptr<FacilitatorSocketApi> socketApi = m_socketApi.lock();
    // Noted at the time of sending: by the time the reply comes the socket may be gone, yet the
    // reply must be judged by the way the grade went out.
    const bool overSocket = socketApi != nullptr;
    auto completion = MainQueue::bound(this,
        [this, question, adapter, questionId, correct, scores, overSocket](
            const RestResult &, const VantryError &error) {
            endRequest();
            // One key for each question, so open outcomes of different questions are retried side
            // by side. A retry calls sendGrades() again and so sends what the adapter holds by
            // then, later changes included.
            const QString key = QStringLiteral("updateQuestionGrades ") + questionId.description();
            if (OutcomeUnknown::isOutcomeUnknown(error) && overSocket) {
                // The service may hold the grade already; sent again (the same grade changes nothing twice).
                againLater(key, QStringLiteral("grade question"),
                    [this, question, adapter] { sendGrades(question, adapter); });
                return;
            }
            // Any other outcome ends the retries for this question, a refusal as much as a
            // success.
            settle(key);
            if (OutcomeUnknown::isOutcomeUnknown(error)) {
                // Unknown over the service's requests only once they tried it as often as they may: sent
                // again from here, it would go outside the order of the question's changes and never stop.
                // It may or may not be stored: the instructor is told so, to grade again.
                reportFailure(error, __LINE__, "updateQuestionGrades", kGradeNotConfirmedMessage);
                return;
            }
            if (error) {
                reportFailure(error, __LINE__, "updateQuestionGrades", kCouldNotChangeAnswerMessage);
                return;
            }
            questionGradesDidUpdate(questionId, correct, scores);
        });
    // The socket is preferred, and the REST service serves when there is none. beginRequest() is
    // called only where something is sent, because without a send no completion would bring the
    // count down again.
    if (socketApi) {
        beginRequest();
        socketApi->gradeQuestion(request, questionId, completion);
    } else if (api) {
        beginRequest();
        api->gradeQuestion(
            request, questionId, m_sessionId ? m_sessionId->description() : QString(), completion);
    } else {
        qCWarning(lcKeloQuizzing) << "A grade cannot be sent without a service";
    }
}

void TWQuizzingSessionModel::questionGradesDidUpdate(
    const VantryID &questionId, const JsonListPtr &correctAnswers, const JsonDictPtr &scores)
{
    // Looked up anew by id instead of using the adapter the request was made from, since
    // setSessionInfo() may have built new adapters in the meantime.
    if (const QuestionAnswerAdapterPtr adapter = m_answers.value(questionId.description())) {
        adapter->setCorrectAnswers(correctAnswers);
        adapter->setScores(scores);
    }
    // Both this and the next call read the adapters, so they have to follow the update above.
    m_isStudentFeedbackButtonEnabled = isAllQuestionsGraded();
    toggleIsCurrentlySelectedQuestionGraded();
    emit displayChanged();
    post(kQuizzingGraphShouldUpdateNotification);
}

// ---- Feedback, results option and quiz edits ----

void TWQuizzingSessionModel::updateQuestionFeedback(const QString &feedback, qint64 questionIndex)
{
    // A negative index is ignored, while one past the end means the last question: with 3
    // questions an index of 5 saves to the third.
    if (m_sortedQuestions.empty() || questionIndex < 0)
        return;
    const KeloQuestionV5Ptr question = m_sortedQuestions[std::size_t(
        std::min<qint64>(questionIndex, qint64(m_sortedQuestions.size()) - 1))];
    // Text of nothing but spaces goes out as empty feedback.
    sendFeedback(question, feedback.trimmed());
}

void TWQuizzingSessionModel::sendFeedback(const KeloQuestionV5Ptr &question, const QString &trimmed)
{
    const QString id = idText(question->identifier());
    // Numbers the saves of each question from 1 up, so feedbackSaveDidEnd() can tell the latest
    // from an older one that ends after it.
    const quint64 save = ++m_feedbackSaves[id];
    // The same text sent again after its save failed: that failure was told already.
    const auto unsaved = m_unsavedFeedback.constFind(id);
    const bool told = unsaved != m_unsavedFeedback.cend() && *unsaved == trimmed;
    // The text moves from the unsaved ones to those in flight, and moves back if the save fails.
    // Doing this before the send keeps a text that is under way from being sent again by
    // resendUnsavedFeedback().
    m_unsavedFeedback.remove(id);
    m_feedbackInFlight.insert(id, trimmed);
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    if (!api) {
        // Nothing could be sent: the text stays unsaved, told as a failed save after this call.
        MainQueue::async(this, [this, question, trimmed, save, told] {
            feedbackSaveDidEnd(question, trimmed, save, told,
                VantryError(QString::fromLatin1(kVantryErrorDomain), 0,
                    QStringLiteral("No signed-in service"), nullptr),
                false);
        });
        return;
    }
    beginRequest();
    api->addQuestionFeedback(trimmed, question,
        MainQueue::bound(
            this, [this, question, trimmed, save, told](const RestResult &, const VantryError &error) {
                endRequest();
                feedbackSaveDidEnd(question, trimmed, save, told, error, true);
            }));
}

void TWQuizzingSessionModel::feedbackSaveDidEnd(const KeloQuestionV5Ptr &question, const QString &trimmed,
    quint64 save, bool told, const VantryError &error, bool sent)
{
    const QString id = idText(question->identifier());
    // Only the latest save of a question counts: an older one ending late says nothing about the text the
    // question holds now, and must not put its own back.
    if (m_feedbackSaves.value(id) != save) {
        // Say saves 1 and 2 of a question are under way and 1 fails late: the latest number is 2,
        // so the failure is logged and the text of save 2 stays in flight.
        if (error && sent)
            logFailure(error, __LINE__, "updateQuestionFeedback");
        return;
    }
    m_feedbackInFlight.remove(id);
    if (error) {
        // Kept for the next attempt, which closing or quitting makes if nothing else does.
        m_unsavedFeedback.insert(id, trimmed);
        if (sent)
            logFailure(error, __LINE__, "updateQuestionFeedback");
        else
            qCWarning(lcKeloQuizzing, "The feedback of question %ld was not sent: no signed-in service",
                long(question->questionNumber()));
        // Told once for a text; an end that waits for the saves asks about it next.
        if (!told && m_afterFeedbackSaves.isEmpty() && !m_isEndingQuietly)
            TWWindowControllerBase::showErrorWithMessage(
                QString::fromLatin1(kCouldNotUpdateFeedbackMessage).arg(question->questionNumber()));
    } else {
        // Set only now that the service has the text, so the question does not claim feedback that
        // was never stored.
        question->setInstructorFeedback(trimmed);
        // The question the text was stored on; the selection may have moved on since.
        qCInfo(
            lcKeloQuizzing, "Question Feedback updated for question %ld", long(question->questionNumber()));
    }
    emit feedbackSavesChanged();
    // Must stay the last step: it may bring up an alert and run callbacks, and this object may be
    // gone when it returns.
    finishWaitingFeedbackSaves();
}

std::optional<QString> TWQuizzingSessionModel::unsavedFeedback(const VantryID &questionId) const
{
    const auto it = m_unsavedFeedback.constFind(questionId.description());
    // No value means that nothing is unsaved, while an empty string is a real entry: feedback the
    // instructor cleared and the service did not take.
    return it == m_unsavedFeedback.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> TWQuizzingSessionModel::feedbackNotYetSaved(const VantryID &questionId) const
{
    const QString id = questionId.description();
    // Text in flight is the newest the question has, so it is looked for before text whose save
    // failed.
    if (const auto it = m_feedbackInFlight.constFind(id); it != m_feedbackInFlight.cend())
        return *it;
    return unsavedFeedback(questionId);
}

void TWQuizzingSessionModel::resendUnsavedFeedback()
{
    // Works on a copy, because sendFeedback() takes entries out of m_unsavedFeedback while the
    // loop runs.
    const QHash<QString, QString> unsaved = m_unsavedFeedback;
    for (auto it = unsaved.cbegin(); it != unsaved.cend(); ++it) {
        if (const KeloQuestionV5Ptr question = m_questions.value(it.key())) {
            sendFeedback(question, it.value());
        } else {
            // Its question was deleted from the quiz: there is nothing left to save it to.
            qCWarning(lcKeloQuizzing) << "Unsaved feedback of a deleted question is dropped";
            m_unsavedFeedback.remove(it.key());
        }
    }
}

QList<quint64> TWQuizzingSessionModel::unsavedFeedbackQuestionNumbers() const
{
    QList<quint64> numbers;
    // Text of deleted questions is left out, so the result can be empty although something is
    // unsaved; finishWaitingFeedbackSaves() relies on that.
    for (auto it = m_unsavedFeedback.cbegin(); it != m_unsavedFeedback.cend(); ++it)
        if (const KeloQuestionV5Ptr question = m_questions.value(it.key()))
            numbers.append(question->questionNumber());
    // A hash has no useful order, and the alert names the questions in rising order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void TWQuizzingSessionModel::sendTypedFeedback()
{
    if (m_typedFeedbackSender)
        m_typedFeedbackSender();
}

void TWQuizzingSessionModel::saveFeedbackBeforeQuitting(bool mayAsk, std::function<void(bool)> finish)
{
    // As the window's close: what is typed goes out, and what failed before goes again.
    sendTypedFeedback();
    resendUnsavedFeedback();
    if (!hasUnsavedFeedback()) {
        finish(true);
        return;
    }
    qCInfo(lcKeloQuizzing, "Saving the feedback before the program ends");
    if (mayAsk) {
        // Finishes once no save is under way and the instructor has had what failed sent again
        // with success or has discarded it. Quitting is delayed by this, but finish() is not
        // called with false here.
        finishFeedbackSaves([finish] { finish(true); });
        return;
    }
    // A signal's end: the saves under way are waited for (the program bounds the wait); what failed is
    // logged, never asked about.
    m_isEndingQuietly = true;
    // Shared, because the closure has to cut its own connection, which exists only after connect()
    // has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto settle = [this, finish, connection] {
        // Does nothing while a save is still under way; the signal at the end of that save brings
        // it here again.
        if (isSavingFeedback())
            return;
        QObject::disconnect(*connection);
        if (!m_unsavedFeedback.isEmpty())
            qCWarning(lcKeloQuizzing) << "Feedback not saved before the program ended, questions"
                                      << unsavedFeedbackQuestionNumbers();
        finish(true);
    };
    *connection = connect(this, &TWQuizzingSessionModel::feedbackSavesChanged, this, settle);
    // Called once by hand: if nothing is in flight, no save is left to end and the signal might
    // never come.
    settle();
}

void TWQuizzingSessionModel::finishFeedbackSaves(std::function<void()> done)
{
    m_afterFeedbackSaves.append(std::move(done));
    // With nothing in flight or unsaved, the callback runs before this method returns, so callers
    // must be ready for it at once.
    finishWaitingFeedbackSaves();
}

namespace {

// 3 alone gives "question 3"; 1, 4 and 7 give "questions 1, 4 and 7". The list must not be empty,
// as the last entry is taken off it; finishWaitingFeedbackSaves() asks only when there are
// numbers.
QString questionsText(const QList<quint64> &numbers)
{
    if (numbers.size() == 1)
        return QStringLiteral("question %1").arg(numbers.first());
    QStringList texts;
    for (const quint64 number : numbers)
        texts.append(QString::number(number));
    const QString last = texts.takeLast();
    return QStringLiteral("questions %1 and %2").arg(texts.join(QStringLiteral(", ")), last);
}

} // namespace

Alert TWQuizzingSessionModel::unsavedFeedbackAlert(const QList<quint64> &questionNumbers)
{
    Alert alert;
    alert.messageText = QString::fromLatin1(kUnsavedFeedbackMessage).arg(questionsText(questionNumbers));
    alert.informativeText = QString::fromLatin1(kUnsavedFeedbackInformative);
    alert.buttons = { QString::fromLatin1(kUnsavedFeedbackSendAgainButton),
        QString::fromLatin1(kUnsavedFeedbackDiscardButton) };
    // The place of the discard button in the list above. finishWaitingFeedbackSaves() reads 0 as
    // "send again" and any other answer as "discard", so the order of the buttons is part of the
    // contract.
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

void TWQuizzingSessionModel::finishWaitingFeedbackSaves()
{
    // Goes on only when someone waits, the last save has ended and no alert is up. The last test
    // is needed because the alert is modal: saves that end while it is open come through here
    // again and would bring up a second one.
    if (m_afterFeedbackSaves.isEmpty() || !m_feedbackInFlight.isEmpty() || m_isAskingAboutUnsavedFeedback)
        return;
    const QList<quint64> numbers = unsavedFeedbackQuestionNumbers();
    if (!numbers.isEmpty()) {
        // The model may be deleted while the alert is open. In that case no member may be touched
        // afterwards, not even the flag.
        const QPointer<TWQuizzingSessionModel> self(this);
        m_isAskingAboutUnsavedFeedback = true;
        const int answer = AlertPresenter::current().runModal(unsavedFeedbackAlert(numbers));
        if (!self)
            return;
        m_isAskingAboutUnsavedFeedback = false;
        if (answer == 0) {
            // Puts the texts in flight again, so the check below returns. When those saves end
            // this method runs once more, and it asks again if one failed: the round ends when all
            // is saved or discarded.
            resendUnsavedFeedback();
        } else {
            qCWarning(lcKeloQuizzing) << "Unsaved feedback discarded by the instructor, questions" << numbers;
            m_unsavedFeedback.clear();
            emit feedbackSavesChanged();
        }
    } else {
        // Those of deleted questions are not asked about.
        m_unsavedFeedback.clear();
    }
    if (!m_feedbackInFlight.isEmpty())
        return;
    // The list is emptied before the callbacks run, so one that adds a new waiter does not disturb
    // the loop and none is run twice. The loop uses the local copy, which survives even if a
    // callback deletes this model.
    const QList<std::function<void()>> waiting = std::exchange(m_afterFeedbackSaves, {});
    for (const std::function<void()> &done : waiting)
        done();
}

void TWQuizzingSessionModel::updateQuizResultsViewable()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    // Read at each call, so a retry through againLater() sends the state the button has by then
    // and not the one first sent.
    const bool viewable = m_studentFeedbackButtonState != 0;
    auto completion = MainQueue::bound(this, [this](const RestResult &, const VantryError &error) {
        endRequest();
        if (OutcomeUnknown::isOutcomeUnknown(error)) {
            againLater(QStringLiteral("updateQuizResultsViewable"), QStringLiteral("quiz results options"),
                [this] { updateQuizResultsViewable(); });
            return;
        }
        settle(QStringLiteral("updateQuizResultsViewable"));
        if (error)
            reportFailure(
                error, __LINE__, "updateQuizResultsViewable", kCouldNotUpdateResultsViewableMessage);
    });
    // As for grades, the socket comes first and REST is the fallback, which also needs the
    // session's id. With neither, nothing is sent and no request is counted.
    if (const std::shared_ptr<FacilitatorSocketApi> socketApi = m_socketApi.lock()) {
        beginRequest();
        socketApi->updateQuizResultsOptionsWithResultsViewable(viewable, completion);
    } else if (api && m_sessionId) {
        beginRequest();
        api->updateQuizResultsOptionsWithResultsViewable(viewable, *m_sessionId, completion);
    }
}

void TWQuizzingSessionModel::addQuestion()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    // The selected question serves as the reference for the new one, so without a selection there
    // is nothing to add. All these cases return silently.
    if (qsizetype(m_sortedQuestions.size()) >= kMaximumQuizQuestions || !api || !m_sessionId
        || !m_selectedQuestion)
        return;
    beginRequest();
    api->addQuizQuestionWithReferenceQuestion(m_selectedQuestion, *m_sessionId,
        MainQueue::bound(this, [this](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
            endRequest();
            // An add is not repeated the way a grade is: a second one could add a second question.
            // Reading the quiz back shows which of the two happened.
            if (OutcomeUnknown::isOutcomeUnknown(error)) {
                // The question may have been added: the quiz is read again from the service.
                learnSessionInfo();
                return;
            }
            if (error || !info) {
                reportFailure(error, __LINE__, "addQuestion", kCouldNotAddQuestionMessage);
                return;
            }
            const qint64 last = qint64(m_sortedQuestions.size()) - 1;
            setCurrentQuestionIndex(m_currentQuestionIndex + (m_currentQuestionIndex == last ? 2 : 1));
            setSessionInfo(info);
        }));
}

void TWQuizzingSessionModel::deleteQuestion()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    if (m_sortedQuestions.size() == 1 || !api || !m_sessionId || !m_selectedQuestion)
        return;
    // Held on to for the reply, because the selection may have moved by then.
    const KeloQuestionV5Ptr question = m_selectedQuestion;
    beginRequest();
    api->deleteQuizQuestion(question, *m_sessionId,
        MainQueue::bound(this, [this, question](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
            endRequest();
            if (OutcomeUnknown::isOutcomeUnknown(error)) {
                // The question may have been deleted: the quiz is read again from the service.
                learnSessionInfo();
                return;
            }
            if (error || !info) {
                reportFailure(error, __LINE__, "deleteQuestion", kCouldNotDeleteQuestionMessage);
                return;
            }
            // Question numbers start at 1 and the list still has its old size here, so this is
            // true for the last question. Deleting number 5 of 5 moves the index from 4 to 3,
            // while deleting number 2 leaves the index where it is. It has to come before
            // setSessionInfo(), which changes the size.
            if (question->questionNumber() == uint64_t(m_sortedQuestions.size()))
                setCurrentQuestionIndex(m_currentQuestionIndex - 1);
            setSessionInfo(info);
        }));
}

void TWQuizzingSessionModel::updateQuizSettings()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    if (!api || !m_sessionId)
        return;
    beginRequest();
    api->updateQuizSessionSettingsWithQuizUpdate(m_quizUpdateRequest, *m_sessionId,
        MainQueue::bound(this, [this](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
            endRequest();
            if (OutcomeUnknown::isOutcomeUnknown(error)) {
                // The same settings again change nothing the second time: sent until the service answers.
                againLater(QStringLiteral("updateQuizSettings"), QStringLiteral("update quiz settings"),
                    [this] { updateQuizSettings(); });
                return;
            }
            settle(QStringLiteral("updateQuizSettings"));
            // A reply without an error but without session info counts as failed too, since there
            // is nothing to take the new settings from.
            const bool failed = error || !info;
            if (failed)
                reportFailure(error, __LINE__, "updateQuizSettings", kCouldNotUpdateQuizMessage);
            else
                setSessionInfo(info);
            // Posted after success and failure alike, with the flag to tell them apart, so whoever
            // waits for the end of the update is released. While the outcome is unknown it is held
            // back until a retry is answered.
            post(kQuizSettingsUpdateRequestDidEndNotification,
                { { QString::fromLatin1(kQuizSettingsIsErrorKey), failed } });
        }));
}

void TWQuizzingSessionModel::againLater(
    const QString &key, const QString &what, const std::function<void()> &send)
{
    qCWarning(lcKeloQuizzing) << key << "got no answer; sent again";
    // One Resend object serves all tries under a key until settle() removes it; the next unknown
    // outcome under that key then starts with a new one.
    std::shared_ptr<UnknownOutcome::Resend> &resend = m_resends[key];
    if (!resend)
        resend = std::make_shared<UnknownOutcome::Resend>(what);
    resend->after(this, send);
}

void TWQuizzingSessionModel::settle(const QString &key)
{
    // Does nothing for a key that was never retried, so completions call it without checking
    // first.
    m_resends.remove(key);
}

void TWQuizzingSessionModel::learnSessionInfo()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    if (!api || !m_sessionId)
        return;
    beginRequest();
    api->sessionInfoWithSessionId(*m_sessionId,
        MainQueue::bound(this, [this](const KeloSessionInfoV2Ptr &info, const VantryError &error) {
            endRequest();
            // Asks again if the service did not answer, or answered without an error but also
            // without info. Any other error is a refusal and goes on to be reported. Reading has
            // no effect on the quiz, so it can be repeated freely.
            if ((error && UnknownOutcome::isUnanswered(error)) || (!error && !info)) {
                againLater(QStringLiteral("sessionInfo"),
                    QStringLiteral("quiz questions (reading back what the service did)"),
                    [this] { learnSessionInfo(); });
                return;
            }
            settle(QStringLiteral("sessionInfo"));
            if (error) {
                // A refusal is the service's answer: asking again would be refused again, for ever.
                reportFailure(error, __LINE__, "sessionInfo", kCouldNotUpdateQuizMessage);
                return;
            }
            setSessionInfo(info);
        }));
}

void TWQuizzingSessionModel::updateUserSettings()
{
    const std::shared_ptr<FacilitatorCredentialedRestApi> api = restApi();
    // With the box unchecked the warning is hidden in this model only: no request is made and the
    // stored setting stays as it is.
    if (!m_warningMessageCheckBoxState) {
        m_isWarningMessageHidden = true;
        emit displayChanged();
        return;
    }
    if (!api)
        return;
    const JsonDictPtr dictionary = JsonDict::create();
    dictionary->insert(QStringLiteral("resultsWarningMessageHidden"), true);
    const KeloAllUserSettingsV1Ptr settings
        = KeloAllUserSettingsV1::allUserSettingsFromDictionary(dictionary);
    beginRequest();
    api->updateUserSettingsWithUserSettings(
        settings, MainQueue::bound(this, [this, settings](const RestResult &, const VantryError &error) {
            endRequest();
            if (error) {
                reportFailure(error, __LINE__, "updateUserSettings", kCouldNotUpdateUserSettingsMessage);
                return;
            }
            setAllUserSettings(settings);
            // Sent only once the service has taken the setting. It names no sender, so observers
            // cannot tell which model it came from and have to go by the value it carries.
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kUserSettingsUpdatedNotification),
                nullptr, { { QString::fromLatin1(kResultsWarningMessageHiddenKey), true } });
        }));
}
