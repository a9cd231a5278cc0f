#include "session/poll/TWPollWindowController.h"

#include "session/SessionLog.h"
#include "session/SessionTelemetry.h"
#include "session/TWCourseProvider.h"
#include "session/TWDraggableWindow.h"
#include "session/TWPollingSessionModel.h"
#include "session/poll/ScreenshotImageData.h"
#include "session/poll/TWPollView.h"

#include "frame/UnknownOutcome.h"
#include "frame/telemetry/KeloFennicExceptionPayload.h"
#include "frame/telemetry/TWFennic.h"
#include "live/station/StationVotes.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "bundle/Localizer.h"
#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "gateway/GatewayPort.h"
#include "hotkey/GlobalHotKey.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSocketApi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kResizeAnimationMs = 150;
// Two lines of the note at the window's idle width.
constexpr int kHotKeyNoteHeight = 36;
const QColor kPollWindowBackground = QColor::fromRgbF(0.93f, 0.93f, 0.93f);

// The pop-up's titles and the question types they stand for.
struct QuestionTypeTitle {
    const char *title;
    int type;
};
constexpr QuestionTypeTitle kQuestionTypeTitles[] = {
    { kMultipleChoiceItem, kQuestionTypeMulti },
    { kShortAnswerItem, kQuestionTypeShort },
    { kNumericItem, kQuestionTypeNumer },
    { kTargetItem, kQuestionTypeTarget },
};

QString idText(const std::optional<VantryID> &id)
{
    return id ? id->description() : QString();
}

// Nothing to keep or upload: the screen could not be read (no X11 display).
void reportEmptyScreenshot(const QString &sessionId, const QString &questionId)
{
    qCWarning(lcKeloSession, "No screenshot of question %s: nothing cached or uploaded",
        qUtf8Printable(questionId));
    const std::runtime_error error(QStringLiteral("Empty screenshot of question %1 in session %2")
                                       .arg(questionId, sessionId)
                                       .toStdString());
    KeloFennicExceptionPayload payload(&error);
    payload.setApplicationContext(fennicApplicationContext(__LINE__, "startPoll"));
    KeloFennicExceptionPayload::logNetworkErrorInFennicWithInfo(payload);
}

} // namespace

TWPollWindowController::TWPollWindowController(TWCourseProvider *courseProvider,
    std::weak_ptr<FacilitatorSocketApi> socketApi, ImageCacheWriter saveImageDataToCache, QObject *parent)
    : QObject(parent)
    , m_courseProvider(courseProvider)
    , m_facilitatorSocketApi(std::move(socketApi))
    , m_saveImageDataToCache(std::move(saveImageDataToCache))
    , m_screenshotProvider(&ScreenshotImageData::createScreenshotImageDataForScreen)
    , m_model(new TWPollViewModel(this))
    , m_hotKey(new GlobalHotKey(this))
{
    m_window = new TWDraggableWindow();
    m_window->setAttribute(Qt::WA_TranslucentBackground, false);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, kPollWindowBackground);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_pollView = new TWPollView(m_model, kPollWindowBackground, m_window);
    // The controls keep their height whatever the window manager makes of the window's: the note takes
    // room of its own below them, never theirs.
    m_pollView->setFixedHeight(m_pollView->height());
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pollView);
    m_hotKeyNote = new TWLabel(Localizer::localizedString(QString::fromLatin1(kHotKeyHeldElsewhereMessage)));
    m_hotKeyNote->setObjectName(u"hotKeyNote"_s);
    m_hotKeyNote->setWordWrap(true);
    m_hotKeyNote->setFont(TWWindowControllerBase::systemFont(11));
    m_hotKeyNote->setContentsMargins(8, 2, 8, 4);
    m_hotKeyNote->setFixedHeight(kHotKeyNoteHeight);
    m_hotKeyNote->hide();
    layout->addWidget(m_hotKeyNote);
    connect(m_model, &TWPollViewModel::isHotKeyHeldElsewhereChanged, this,
        [this] { showHotKeyNote(m_model->isHotKeyHeldElsewhere()); });
    m_window->setFixedSize(kPollWindowIdleWidth, windowHeight());
    m_window->installEventFilter(this);
    WindowLevels::current().setWindowLevel(m_window, kStatusWindowLevel);
    ApplicationMenu::attachTo(m_window);
    TWFocusOnClick::install(m_window);

    connect(m_hotKey, &GlobalHotKey::pressed, this,
        [] { NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingHotkeyNotification)); });
    qCInfo(lcKeloSession, "Poll window created");
    createObservers();
}

TWPollWindowController::~TWPollWindowController()
{
    clearReferences();
    delete m_window.data();
}

TWPollView *TWPollWindowController::pollView() const
{
    return m_pollView;
}

TWDraggableWindow *TWPollWindowController::window() const
{
    return m_window;
}

void TWPollWindowController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto observe = [&](const char *name, std::function<void(const Notification &)> handler) {
        center.addObserver(this, QString::fromLatin1(name), nullptr, std::move(handler));
    };
    observe(kOnPollingStartButtonNotification, [this](const Notification &) { startPoll(); });
    observe(kOnPollingStopButtonNotification, [this](const Notification &) { stopPoll(); });
    observe(kOnPollingHotkeyNotification, [this](const Notification &) { hotkeyPressed(); });
    observe(kOnPollCloseWindowButtonNotification, [this](const Notification &) { closeWindow(); });
    observe(kOnIncrementPollingTimerTimeNotification,
        [this](const Notification &) { m_model->incrementPollingTimerTime(); });
    observe(kOnDecrementPollingTimerTimeNotification,
        [this](const Notification &) { m_model->decrementPollingTimerTime(); });
    observe(kOnPollQuestionTypeButtonNotification, [this](const Notification &n) { selectQuestionType(n); });
    observe(
        kCountdownTimerCompletedNotification, [this](const Notification &) { countdownTimerCompleted(); });
}

void TWPollWindowController::observeSession(QObject *sessionModel, QObject *sessionOwner)
{
    NotificationCenter::defaultCenter().observeOnlyFrom(this,
        QString::fromLatin1(kOnQuestionDeletedNotification), { sessionModel },
        [this](const Notification &n) { onQuestionDeleted(n); });
    m_model->observeSession(sessionModel);
    if (m_pollView)
        m_pollView->observeSession(sessionModel, sessionOwner);
}

void TWPollWindowController::clearReferences()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_pollView)
        m_pollView->clearReferences();
}

void TWPollWindowController::startGlobalKey()
{
    if (!m_hotKey->isRegistered())
        m_hotKey->registerKey();
    m_model->setIsHotKeyHeldElsewhere(m_hotKey->isHeldElsewhere());
}

void TWPollWindowController::endGlobalKey()
{
    m_hotKey->unregisterKey();
}

void TWPollWindowController::controlsShouldBeEnabled(bool flag)
{
    m_movable = flag;
    if (m_pollView)
        m_pollView->controlsShouldBeEnabled(flag);
}

void TWPollWindowController::updatePollingTimerButtonsHiddenState(bool hidden)
{
    m_model->setIsIncrementPollingTimerButtonHidden(hidden);
    m_model->setIsDecrementPollingTimerButtonHidden(hidden);
}

void TWPollWindowController::startPoll()
{
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!KELO_SOFT_ASSERT(lcKeloSession(), api != nullptr))
        return;
    const int type = m_model->selectedQuestionType();
    const uint16_t limit = type == kQuestionTypeNumer ? kAnswerLengthLimitNumeric : kAnswerLengthLimitWeb;
    const JsonDictPtr course = m_courseProvider ? m_courseProvider->getCourse() : JsonDict::create();
    const JsonDictPtr settings = course ? course->value(u"settings"_s).toDictionary() : nullptr;
    if (settings) {
        m_model->setNextCountdownTime(settings->value(u"pollingTimerSecs"_s).toInt64());
        m_model->setTimerCountsDown(settings->value(u"pollingTimerType"_s).toString() == u"DOWN"_s);
    } else {
        m_model->setNextCountdownTime(0);
        m_model->setTimerCountsDown(false);
    }
    const QString sessionId = api->sessionId().description();
    m_model->setBackgroundTaskCount(m_model->backgroundTaskCount() + 1);
    m_beginResend = std::make_unique<UnknownOutcome::Resend>(
        QString::fromLatin1(SocketOperations::declaration(SocketOperation::BeginQuestion).name));
    api->beginQuestionWithType(uint16_t(type), limit, kDefaultSignificantDigitsToDisplay,
        MainQueue::bound(this, [this, sessionId](const RestResult &result, const VantryError &error) {
            beganQuestion(result.dictionary(), error, sessionId);
        }));
}

void TWPollWindowController::beganQuestion(
    const JsonDictPtr &result, const VantryError &error, const QString &sessionId)
{
    if (OutcomeUnknown::isOutcomeUnknown(error)) {
        // The service may have begun the question, and its class may be answering it: the window learns
        // whether a question runs before it says the start failed.
        qCWarning(lcKeloSession,
            "The question's start got no answer (%s): asking the service whether it began",
            qUtf8Printable(error.localizedDescription()));
        learnWhetherBegun(sessionId, sentQuestionId(error));
        return;
    }
    m_beginResend.reset();
    m_model->setBackgroundTaskCount(m_model->backgroundTaskCount() - 1);
    if (error || !result) {
        SessionTelemetry::logServiceError(error, fennicApplicationContext(__LINE__, "startPoll"), sessionId);
        showAlert(kFailedToStartQuestionMessage);
        return;
    }
    openQuestion(KeloQuestionV5::questionFromDictionary(JsonValue(result)), sessionId);
}

QString TWPollWindowController::sentQuestionId(const VantryError &error)
{
    // The start's resource is ["question", the id it made for the question].
    const JsonListPtr resource = error.userInfoValue(QString::fromLatin1(kFennicResourceKey)).toList();
    if (!resource || resource->size() != 2 || resource->at(0).toString() != u"question"_s)
        return QString();
    const std::optional<VantryID> id = VantryID::identifierFromString(resource->at(1).toString());
    return id ? id->description() : QString();
}

void TWPollWindowController::learnWhetherBegun(const QString &sessionId, const QString &questionId)
{
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!api)
        return;
    api->questionHistoryWithHandler(MainQueue::bound(
        this, [this, sessionId, questionId](const QuestionHistoryPtr &history, const VantryError &error) {
            if (error && !UnknownOutcome::isUnanswered(error)) {
                // The service answers, but not this: the start is taken as failed.
                beganQuestion(nullptr, error, sessionId);
                return;
            }
            if (error || !history) {
                if (m_beginResend)
                    m_beginResend->after(
                        this, [this, sessionId, questionId] { learnWhetherBegun(sessionId, questionId); });
                return;
            }
            m_beginResend.reset();
            // Only the question with the id this start sent is its own: another that runs there (begun by
            // another client of the instructor's, or left running) is not the one the instructor started.
            KeloQuestionV5Ptr running;
            for (const KeloQuestionV5Ptr &question : std::as_const(*history))
                if (question && !question->endDate() && !questionId.isEmpty()
                    && idText(question->identifier()) == questionId)
                    running = question;
            m_model->setBackgroundTaskCount(m_model->backgroundTaskCount() - 1);
            if (!running) {
                qCWarning(lcKeloSession, "The question %s does not run on the service: the start failed",
                    qUtf8Printable(questionId.isEmpty() ? u"of the start"_s : questionId));
                showAlert(kFailedToStartQuestionMessage);
                return;
            }
            qCInfo(lcKeloSession, "Question %s runs on the service",
                qUtf8Printable(idText(running->identifier())));
            openQuestion(running, sessionId);
        }));
}

void TWPollWindowController::openQuestion(const KeloQuestionV5Ptr &question, const QString &sessionId)
{
    m_model->setCurrentPollingQuestion(question);
    m_countdownEndAlertShown = false;
    m_countdownEndRefused = false;
    const QByteArray screenshot
        = m_screenshotProvider ? m_screenshotProvider(m_window->screen()) : QByteArray();
    const std::optional<VantryID> questionId = question->identifier();
    const bool havePicture = !screenshot.isEmpty() && questionId;
    if (havePicture && m_saveImageDataToCache)
        m_saveImageDataToCache(screenshot, *questionId);
    else if (!havePicture)
        reportEmptyScreenshot(sessionId, idText(questionId));
    m_model->setPollingActive(true);
    resizeWindowToWidth(kPollWindowOpenWidth);
    GatewayPort &gateway = GatewayPort::current();
    if (gateway.isMoviraGatewayConnected())
        gateway.pollStart(sessionId, idText(questionId), uint16_t(question->questionType()));
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!havePicture || !api)
        return;
    uploadScreenshot(screenshot, *questionId, sessionId, VantryID::randomVantryID(),
        std::make_shared<UnknownOutcome::Resend>(
            QString::fromLatin1(SocketOperations::declaration(SocketOperation::UploadAttachment).name)));
}

void TWPollWindowController::uploadScreenshot(const QByteArray &screenshot, const VantryID &questionId,
    const QString &sessionId, const VantryID &attachmentId,
    const std::shared_ptr<UnknownOutcome::Resend> &resend)
{
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!api)
        return;
    api->uploadAttachment(screenshot, questionId,
        MainQueue::bound(this,
            [this, screenshot, questionId, sessionId, attachmentId, resend](
                const RestResult &, const VantryError &uploadError) {
                if (OutcomeUnknown::isOutcomeUnknown(uploadError)) {
                    // The service may hold the picture: the same picture goes again under the same id, which
                    // the service takes as the same upload, until it answers.
                    qCWarning(lcKeloSession, "The picture of question %s got no answer; sent again",
                        qUtf8Printable(questionId.description()));
                    resend->after(this, [this, screenshot, questionId, sessionId, attachmentId, resend] {
                        uploadScreenshot(screenshot, questionId, sessionId, attachmentId, resend);
                    });
                    return;
                }
                if (!uploadError)
                    return;
                SessionTelemetry::logServiceError(uploadError,
                    fennicApplicationContext(__LINE__, "uploadAttachment"), sessionId, idText(questionId));
                showAlert(kFailedToUploadImageMessage);
            }),
        attachmentId);
}

void TWPollWindowController::stopPoll(bool byCountdown)
{
    const KeloQuestionV5Ptr question = m_model->currentPollingQuestion();
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!question || !api)
        return;
    const QString sessionId = api->sessionId().description();
    m_model->setBackgroundTaskCount(m_model->backgroundTaskCount() + 1);
    m_countdownTimerEndInProgress = true;
    m_endByCountdown = byCountdown;
    // The station stops taking votes at the press, and what it took before goes to the service while
    // the question is still open there: the service refuses votes for an ended question.
    GatewayPort &gateway = GatewayPort::current();
    if (gateway.isMoviraGatewayConnected())
        gateway.pollStop();
    // Once a Stop during an outage has closed the voting, it stays closed for the question.
    m_votingClosedByStop = m_votingClosedByStop || m_serviceUnreachable;
    if (m_serviceUnreachable) {
        // The press is the end of the voting all the same; the service hears of it when it can answer.
        qCInfo(lcKeloSession, "Question stopped during an outage: it ends on the service once it answers");
        m_stopWaitsForService = true;
        emit stopWaitsForService();
        return;
    }
    endQuestionAfterVotes(question, sessionId);
}

void TWPollWindowController::endQuestionAfterVotes(
    const KeloQuestionV5Ptr &question, const QString &sessionId)
{
    StationVotes::afterDeliveredOrAsked(
        this, sessionId, StationVotes::kDeliveryWait,
        [this, question, sessionId] { sendEnd(question, sessionId); }, idText(question->identifier()));
}

void TWPollWindowController::sendEnd(const KeloQuestionV5Ptr &question, const QString &sessionId)
{
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!m_endResend)
        m_endResend = std::make_unique<UnknownOutcome::Resend>(
            QString::fromLatin1(SocketOperations::declaration(SocketOperation::EndQuestion).name));
    if (!api) {
        endedQuestion(VantryError(u"KeloSession"_s, -1, u"No session socket"_s), sessionId);
        return;
    }
    api->endQuestion(question,
        MainQueue::bound(this, [this, sessionId](const VantryResponsePtr &, const VantryError &error) {
            endedQuestion(error, sessionId);
        }));
}

void TWPollWindowController::setServiceUnreachable(bool unreachable)
{
    m_serviceUnreachable = unreachable;
    if (unreachable || !std::exchange(m_stopWaitsForService, false))
        return;
    const KeloQuestionV5Ptr question = m_model->currentPollingQuestion();
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!question || !api) {
        endedQuestion(VantryError(u"KeloSession"_s, -1, u"No session socket"_s), QString());
        return;
    }
    endQuestionAfterVotes(question, api->sessionId().description());
}

void TWPollWindowController::endedQuestion(const VantryError &error, const QString &sessionId)
{
    const KeloQuestionV5Ptr current = m_model->currentPollingQuestion();
    if (OutcomeUnknown::isOutcomeUnknown(error) && current) {
        // The service may have ended the question (a stalled service carries the end out when it wakes):
        // reopening the voting now would send the class's votes into its refusal. The end stays in
        // progress, the station closed, until the service says what became of the question.
        qCWarning(lcKeloSession,
            "The end of question %s got no answer (%s): asking the service whether it ended",
            qUtf8Printable(SessionTelemetry::idTextOrMissing(current->identifier())),
            qUtf8Printable(error.localizedDescription()));
        m_endOutcomeUnknown = true;
        // The instructor's Stop stands: whatever the service says next, the program does not open the voting
        // again by itself.
        m_votingClosedByStop = true;
        learnWhetherEnded(current, sessionId);
        return;
    }
    m_endOutcomeUnknown = false;
    m_endResend.reset();
    m_countdownTimerEndInProgress = false;
    m_model->setBackgroundTaskCount(m_model->backgroundTaskCount() - 1);
    GatewayPort &gateway = GatewayPort::current();
    if (error) {
        const KeloQuestionV5Ptr question = m_model->currentPollingQuestion();
        SessionTelemetry::logServiceError(error, fennicApplicationContext(__LINE__, "stopPoll"), sessionId,
            question ? SessionTelemetry::idTextOrMissing(question->identifier()) : QString());
        // The question still runs on the service: after the instructor's Stop the station takes its votes
        // again; a countdown at zero has ended the voting, and says so with one alert (the instructor's Stop
        // sends the end again). A Stop pressed during an outage, or whose end got no answer, was the end of
        // the voting for the class already: the station stays closed, and the instructor's next Stop sends
        // the end again.
        if (!m_endByCountdown && !m_votingClosedByStop && question && gateway.isMoviraGatewayConnected())
            gateway.pollStart(sessionId, idText(question->identifier()), uint16_t(question->questionType()));
        // A refusal is the service's answer: the countdown does not ask again at each of its ticks.
        m_countdownEndRefused = m_countdownEndRefused || m_endByCountdown;
        if (!m_endByCountdown || !std::exchange(m_countdownEndAlertShown, true))
            showAlert(kFailedToEndQuestionMessage);
        return;
    }
    m_votingClosedByStop = false;
    const KeloQuestionV5Ptr ended = m_model->currentPollingQuestion();
    resizeWindowToWidth(kPollWindowIdleWidth);
    // Again after the last display update of the question: the station shows its closing line.
    if (gateway.isMoviraGatewayConnected())
        gateway.pollStop();
    m_model->setPollingActive(false);
    m_model->setCurrentPollingQuestion(nullptr);
    // The question has ended on the service: what it did not store of the question's votes is told now, or
    // once the gateway holds none of them.
    if (ended)
        StationVotes::tellNotCounted(sessionId, idText(ended->identifier()),
            ended->questionNumber() > 0
                ? QCoreApplication::translate("StationVotes", "question %1").arg(ended->questionNumber())
                : QString());
}

void TWPollWindowController::learnWhetherEnded(const KeloQuestionV5Ptr &question, const QString &sessionId)
{
    const std::shared_ptr<FacilitatorSocketApi> api = m_facilitatorSocketApi.lock();
    if (!api || !m_endOutcomeUnknown)
        return;
    // Socket requests wait for the connection to be back, so this goes once the service can answer.
    api->questionHistoryWithHandler(MainQueue::bound(
        this, [this, question, sessionId](const QuestionHistoryPtr &history, const VantryError &error) {
            if (!m_endOutcomeUnknown)
                return;
            if (error && !UnknownOutcome::isUnanswered(error)) {
                // The service answers, but not this: the end is taken as failed, as a refusal of it would be.
                endedQuestion(error, sessionId);
                return;
            }
            if (error || !history) {
                // No answer yet (or none that says): asked again, the voting closed meanwhile.
                if (m_endResend)
                    m_endResend->after(this, [this, question, sessionId] {
                        if (m_endOutcomeUnknown)
                            learnWhetherEnded(question, sessionId);
                    });
                return;
            }
            const QString id = idText(question->identifier());
            const KeloQuestionV5Ptr known = history->value(id);
            if (known && !known->endDate()) {
                // The end was lost on its way (a restarted service, a dropped connection): the instructor's
                // Stop still stands, so the end goes again (an ended question ends again without change),
                // the voting closed meanwhile.
                qCWarning(lcKeloSession, "Question %s still runs on the service: its end is sent again",
                    qUtf8Printable(id));
                // After a pause, as every asking again: a service that answers the end at once with a
                // gateway's error and the history at once would otherwise be asked as fast as it answers.
                if (m_endResend)
                    m_endResend->after(this, [this, question, sessionId] {
                        if (m_endOutcomeUnknown)
                            sendEnd(question, sessionId);
                    });
                return;
            }
            qCInfo(lcKeloSession, "Question %s has ended on the service", qUtf8Printable(id));
            endedQuestion(VantryError(), sessionId);
        }));
}

void TWPollWindowController::hotkeyPressed()
{
    if (m_model->courseSettingsWindowIsVisible() || m_model->backgroundTaskCount() != 0)
        return;
    if (m_model->pollingActive())
        stopPoll();
    else
        startPoll();
}

void TWPollWindowController::countdownTimerCompleted()
{
    // The timer says so at every tick while it stands at zero: once its end is out, or refused, that is all.
    if (!m_countdownTimerEndInProgress && !m_countdownEndRefused)
        stopPoll(true);
}

void TWPollWindowController::onQuestionDeleted(const Notification &notification)
{
    if (notification.userInfo.value(QString::fromLatin1(kStopPollKey)).toBool() && m_model->pollingActive())
        stopPoll();
}

void TWPollWindowController::selectQuestionType(const Notification &notification)
{
    if (m_model->courseSettingsWindowIsVisible() || m_model->currentPollingQuestion())
        return;
    const QString title = notification.userInfo.value(QString::fromLatin1(kQuestionTypeKey)).toString();
    for (const QuestionTypeTitle &entry : kQuestionTypeTitles) {
        if (title == QLatin1String(entry.title)) {
            m_model->setSelectedQuestionType(entry.type);
            return;
        }
    }
}

void TWPollWindowController::closeWindow()
{
    m_window->close();
}

void TWPollWindowController::windowWillClose()
{
    TWWindowFrameMemory::saveFrame(this, m_window);
    endGlobalKey();
    // A window the user closed stays closed: a reconnect shows again only what was visible.
    m_model->setWindowIsVisible(false);
}

bool TWPollWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The type before the window: the filter also sees the window's last events while it is being
    // destroyed, when it can no longer be compared as the draggable window it was.
    if (event->type() == QEvent::Close && watched == m_window)
        windowWillClose();
    // Not movable: the drag that would move the panel goes nowhere.
    else if (event->type() == QEvent::MouseMove && !m_movable && watched == m_window)
        return true;
    return QObject::eventFilter(watched, event);
}

void TWPollWindowController::resizeWindowToWidth(int width)
{
    if (m_resizeAnimation == nullptr) {
        m_resizeAnimation = new QVariantAnimation(this);
        m_resizeAnimation->setDuration(kResizeAnimationMs);
        connect(m_resizeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_window->setFixedWidth(value.toInt()); });
    }
    m_resizeAnimation->stop();
    m_window->setFixedHeight(windowHeight());
    m_resizeAnimation->setStartValue(m_window->width());
    m_resizeAnimation->setEndValue(width);
    m_resizeAnimation->start();
}

int TWPollWindowController::windowHeight() const
{
    const int view = m_pollView ? m_pollView->height() : 0;
    return m_hotKeyNote && !m_hotKeyNote->isHidden() ? view + kHotKeyNoteHeight : view;
}

void TWPollWindowController::showHotKeyNote(bool shown)
{
    if (!m_hotKeyNote || !m_window)
        return;
    m_hotKeyNote->setVisible(shown);
    // The window grows downwards, its top-left corner where it was.
    m_window->setFixedHeight(windowHeight());
}

void TWPollWindowController::showAlert(const char *message)
{
    Alert alert;
    alert.messageText = QString::fromLatin1(message);
    AlertPresenter::current().runModal(alert);
}
