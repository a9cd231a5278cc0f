/*
 * Carries one quiz from start to end, keeping the service, the base station and the session model
 * in step. The model holds the shared state: presses and answers set its flags, and its signals
 * bring updateControls, which redraws the controls from them. startQuiz leads to requestQuizStart;
 * endQuiz leads through the confirmation and endSessionPressed to requestQuizEnd. Each request's
 * completion either sends it again, gives the button back after a refusal, or moves the quiz on.
 * Closing the window passes through eventFilter, and after cleanup the model is gone, so late
 * completions only drop their Resend.
 */
#include "quizzing/toolbar/TWStartQuizWindowController.h"

#include "quizzing/QuizzingLog.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/toolbar/QuizzingImages.h"

#include "frame/UnknownOutcome.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "live/station/StationVotes.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomWindowFrameView.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWLabel.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/WindowLevels.h"
#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "gateway/GatewayPort.h"
#include "realtime/FacilitatorSocketApi.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kWindowSize(240, 132);

QString localized(const char *text)
{
    return QCoreApplication::translate("TWStartQuizWindowController", text);
}

// The platform's "%@"/"%ld" format filled in order.
QString fillFormat(const char *format, const QStringList &values)
{
    QString text = QString::fromLatin1(format);
    // Each value takes the leftmost placeholder still left, so the values must come in the
    // format's order. Surplus values are ignored, and placeholders without a value stay in the
    // text.
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QRegularExpression(u"%(@|ld)"_s));
        if (at < 0)
            break;
        text.replace(at, text.at(at + 1) == u'@' ? 2 : 3, value);
    }
    return text;
}

} // namespace

TWStartQuizWindowController::TWStartQuizWindowController(
    const std::shared_ptr<FacilitatorSocketApi> &socketApi, TWQuizzingSessionModel *model)
    : m_socketApi(socketApi)
    , m_model(model)
{
    build();
    if (m_model) {
        connect(m_model, &TWQuizzingSessionModel::displayChanged, this,
            &TWStartQuizWindowController::updateControls);
        connect(m_model, &TWQuizzingSessionModel::participantsChanged, this,
            &TWStartQuizWindowController::updateControls);
        connect(m_model, &TWQuizzingSessionModel::timeChanged, this,
            &TWStartQuizWindowController::updateControls);
        // Setting the model's flag shows or closes the window. The level is applied before show,
        // so the window comes up already at the model's level. A window that is not visible is not
        // closed again, as that could emit windowWillClose a second time.
        connect(
            m_model, &TWQuizzingSessionModel::isStartQuizWindowVisibleChanged, this, [this](bool visible) {
                if (m_closeButton)
                    m_closeButton->setState(0);
                if (!m_window)
                    return;
                if (visible) {
                    WindowLevels::current().setWindowLevel(m_window, m_model->windowLevel());
                    m_window->show();
                    m_window->raise();
                } else if (m_window->isVisible()) {
                    m_window->close();
                }
            });
    }
    updateControls();
}

TWStartQuizWindowController::~TWStartQuizWindowController()
{
    // cleanup closes the alert and cuts the model first. The filter then comes off, so the events
    // of the window's destruction do not reach a controller that is itself going. The window is
    // deleted by hand and takes its child controls with it; the QPointer is null if it has already
    // gone, and deleting null does nothing.
    cleanup();
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window.data();
}

QWidget *TWStartQuizWindowController::window() const
{
    return m_window;
}

void TWStartQuizWindowController::build()
{
    m_window = new TWCustomWindowFrameView(QRect(QPoint(0, 0), kWindowSize));
    m_window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setObjectName(u"TWStartQuizWindow"_s);
    m_window->setBIsResizable(false);
    m_window->setFixedSize(kWindowSize);
    m_window->setAutoFillBackground(true);
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, TWColor::masterToolbarBackground());
    m_window->setPalette(palette);

    auto *title = new TWLabel(u"Quiz"_s, m_window);
    title->setObjectName(u"titleLabel"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(12, 8, 120, 20);
    m_timeLabel = new TWLabel(m_window);
    m_timeLabel->setObjectName(u"timeLabel"_s);
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Across the top row the title ends at x 132, the time runs from 136 to 200 and the close
    // button from 210 to 230, in a window 240 wide.
    m_timeLabel->setGeometry(kWindowSize.width() - 104, 8, 64, 20);
    m_closeButton = new TWToolbarButtons(QRect(kWindowSize.width() - 30, 8, 20, 20), m_window);
    m_closeButton->setObjectName(u"closeButton"_s);
    m_closeButton->setImages(QuizzingImages::pixmap(QuizzingImages::Close, QSize(20, 20)),
        QuizzingImages::pixmap(QuizzingImages::Close, QSize(20, 20), true));
    m_closeButton->setAction([this](TWToolbarButtons *) { closeButton(); }, this);

    m_submittedLabel = new TWLabel(m_window);
    m_submittedLabel->setObjectName(u"submittedLabel"_s);
    m_submittedLabel->setGeometry(12, 36, kWindowSize.width() - 24, 20);
    m_startButton = new QPushButton(u"Start Quiz"_s, m_window);
    m_startButton->setObjectName(u"startQuizButton"_s);
    m_startButton->setGeometry(12, 80, kWindowSize.width() - 24, 32);
    connect(m_startButton, &QPushButton::clicked, this, &TWStartQuizWindowController::startQuiz);
    m_endButton = new QPushButton(u"End Quiz"_s, m_window);
    m_endButton->setObjectName(u"endQuizButton"_s);
    m_endButton->setGeometry(m_startButton->geometry());
    connect(m_endButton, &QPushButton::clicked, this, &TWStartQuizWindowController::endQuiz);
    m_progressIndicator = new TWProgressIndicatorView(m_window);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->hide();
    WindowLevels::current().setWindowLevel(m_window, kStatusWindowLevel);
    m_window->installEventFilter(this);
}

void TWStartQuizWindowController::updateControls()
{
    if (!m_model || !m_window)
        return;
    m_startButton->setVisible(!m_model->isStartQuizButtonHidden());
    m_startButton->setEnabled(m_model->isStartQuizButtonEnabled() && !m_model->isSessionEnding());
    m_endButton->setVisible(!m_model->isEndQuizButtonHidden());
    m_endButton->setEnabled(m_model->isEndQuizButtonEnabled() && !m_model->isSessionEnding());
    m_timeLabel->setText(m_model->time());
    const qint64 participants = m_model->allParticipantsCount();
    // Submissions are capped at the attendance: 7 submissions with 5 participants read as 5 of 5.
    // A finished quiz takes precedence over the labels' hidden flag in the choice of text below.
    const qint64 submitted = std::min(m_model->submittedQuizzes(), participants);
    if (m_model->isQuizComplete())
        m_submittedLabel->setText(u"Quiz ended: %1 of %2 submitted"_s.arg(submitted).arg(participants));
    else if (!m_model->isActiveSubmittedParticipantsLabelsHidden())
        m_submittedLabel->setText(u"%1 of %2 submitted"_s.arg(submitted).arg(participants));
    else
        m_submittedLabel->setText(u"%1 joined"_s.arg(participants));
}

// Asks isHidden rather than isVisible: a child of a closed window is not visible, though its
// progress may still be switched on.
bool TWStartQuizWindowController::isProgressShown() const
{
    return m_progressIndicator && !m_progressIndicator->isHidden();
}

void TWStartQuizWindowController::showProgress(bool shown)
{
    if (!m_progressIndicator)
        return;
    m_progressIndicator->setVisible(shown);
    if (shown)
        m_progressIndicator->raise();
}

// Logs locally, then fills a payload with the caller's __LINE__ and operation name, to tell which
// completion failed. A session without an id is reported as missing rather than left out.
void TWStartQuizWindowController::logFailure(const VantryError &error, int line, const char *operation) const
{
    qCWarning(lcKeloQuizzing) << operation << "failed:" << error.code()
                              << error.message().value_or(QString());
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(QString::asprintf("%d %s\n", line, operation));
    const std::optional<VantryID> sessionId = m_model ? m_model->sessionId() : std::nullopt;
    payload.setSessionId(sessionId ? sessionId->description() : u"missing"_s);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

void TWStartQuizWindowController::startQuiz()
{
    if (!m_model || !m_model->isStartQuizButtonEnabled() || m_model->isSessionEnding())
        return;
    // Cleared before the request goes out, so a second press fails the check above while the first
    // is still unanswered.
    m_model->setIsStartQuizButtonEnabled(false);
    showProgress(true);
    requestQuizStart();
}

// Sends the start, and is also what the Resend calls after an unanswered try. The attempts share
// one Resend, made at the first and dropped once an answer is known.
void TWStartQuizWindowController::requestQuizStart()
{
    const std::shared_ptr<FacilitatorSocketApi> api = m_socketApi.lock();
    if (!m_startResend)
        m_startResend = std::make_unique<UnknownOutcome::Resend>(
            QString::fromLatin1(SocketOperations::declaration(SocketOperation::StartQuiz).name));
    const auto completion
        = MainQueue::bound(this, [this](const VantryResponsePtr &, const VantryError &error) {
              if (!m_model) {
                  m_startResend.reset();
                  return;
              }
              if (OutcomeUnknown::isOutcomeUnknown(error)) {
                  // The quiz may have started; starting a running quiz again changes nothing, so the start
                  // goes again until the service answers it.
                  qCWarning(lcKeloQuizzing) << "The quiz's start got no answer; sent again";
                  m_startResend->after(this, [this] { requestQuizStart(); });
                  return;
              }
              m_startResend.reset();
              showProgress(false);
              if (error) {
                  m_model->setIsStartQuizButtonEnabled(true);
                  logFailure(error, __LINE__, "startQuiz");
                  TWWindowControllerBase::showErrorWithMessage(localized(kCouldNotStartQuizMessage));
                  return;
              }
              m_model->setIsQuizActive(true);
              m_model->setIsEndQuizButtonEnabled(true);
              m_model->setIsActiveSubmittedParticipantsLabelsHidden(false);
              m_model->setIsCompletedSubmittedParticipantsLabelsHidden(true);
              // The instructor's End Session came meanwhile: the station stays closed.
              if (!m_model->isSessionEnding())
                  startStationQuiz();
          });
    // A socket that is gone is reported through the same completion as the service's answer, so
    // failure is handled in one place.
    if (!api) {
        completion(nullptr, VantryError(u"KeloQuizzing"_s, 100, u"No session socket"_s));
        return;
    }
    api->startQuizWithHandler(completion);
}

// For 5 participants and 4 submissions this adds "There is 1 student who has not yet submitted a
// quiz."; for 4 and 4, that all have submitted. With 3 participants and 5 submissions the
// difference is held at 0, which also counts as all submitted. With no participants and no
// submissions the base message stands alone.
QString TWStartQuizWindowController::confirmationMessage(
    const QString &baseMessage, qint64 participants, qint64 submitted)
{
    const qint64 remaining = std::max<qint64>(0, participants - submitted);
    if (remaining != 0) {
        const bool one = remaining == 1;
        return fillFormat(kNotYetSubmittedFormat,
            { baseMessage, one ? u"is"_s : u"are"_s, QString::number(remaining),
                one ? u"student"_s : u"students"_s, one ? u"has"_s : u"have"_s });
    }
    if (participants > 0)
        return fillFormat(kAllSubmittedFormat, { baseMessage });
    return baseMessage;
}

void TWStartQuizWindowController::endQuiz()
{
    if (!m_model || !m_model->isEndQuizButtonEnabled() || m_model->isSessionEnding())
        return;
    // The model's level drops to normal while the alert is up, and the alert itself is shown at
    // the status level; either answer sets the model's level back to status.
    m_model->setWindowLevel(kNormalWindowLevel);
    m_model->setIsQuizEndAlertHidden(false);
    const QString message = confirmationMessage(localized(kQuizzesCannotBeRestartedMessage),
        m_model->allParticipantsCount(), m_model->submittedQuizzes());
    // Storing the new alert destroys the one from an earlier press, which until then was only
    // closed.
    m_alertWindowController = showEndConfirmation(
        message, this, [this] { dontEndPressed(); }, [this] { endSessionPressed(); });
}

std::unique_ptr<TWAlertWindowController> TWStartQuizWindowController::showEndConfirmation(
    const QString &message, QObject *receiver, const std::function<void()> &dontEnd,
    const std::function<void()> &end)
{
    auto alert = std::make_unique<TWAlertWindowController>(
        QString::fromLatin1(kAlertWindow), localized(kEndSessionConfirmationTitle), message);
    // The buttons can be pressed after the receiver has gone, and the callbacks use it; the
    // QPointer turns such a press into nothing.
    const QPointer<QObject> alive(receiver);
    alert->addDefaultButtonWithTitle(localized(kDontEndButton), [alive, dontEnd] {
        if (alive)
            dontEnd();
    });
    alert->addAlternateButtonWithTitle(localized(kEndSessionButton), [alive, end] {
        if (alive)
            end();
    });
    alert->showWindow();
    if (QWidget *alertWindow = alert->window())
        WindowLevels::current().setWindowLevel(alertWindow, kStatusWindowLevel);
    return alert;
}

// The alert is closed but kept: this runs from the alert's own button, and dropping the controller
// here would destroy it during its own call. The next endQuiz replaces it.
void TWStartQuizWindowController::dontEndPressed()
{
    endAlertModalSession();
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    if (m_endButton)
        m_endButton->setDown(false);
    if (!m_model)
        return;
    m_model->setIsQuizEndAlertHidden(true);
    m_model->setWindowLevel(kStatusWindowLevel);
    // The question had the keys: they go back to the window that asked it.
    TWFocusOnClick::takeFocus(m_window);
}

void TWStartQuizWindowController::endSessionPressed()
{
    endAlertModalSession();
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    if (!m_model)
        return;
    m_model->setIsQuizEndAlertHidden(true);
    // endQuiz checks this flag, so no second confirmation can open while the end is being
    // delivered; a refusal sets it again.
    m_model->setIsEndQuizButtonEnabled(false);
    showProgress(true);
    m_model->setWindowLevel(kStatusWindowLevel);
    // The station stops taking answers at the press, and what it took reaches the service while the quiz
    // still runs there: the service refuses answers to an ended quiz.
    GatewayPort::current().quizStop();
    // The id is taken before the wait. If the socket is gone the id is empty, and requestQuizEnd
    // then hands the missing socket to its completion as an error.
    const std::shared_ptr<FacilitatorSocketApi> ending = m_socketApi.lock();
    const QString sessionId = ending ? ending->sessionId().description() : QString();
    // The quiz's answers are the station's answers outside a question.
    StationVotes::afterDeliveredOrAsked(
        this, sessionId, StationVotes::kDeliveryWait, [this] { requestQuizEnd(); }, QString(u""_s));
}

// Runs after the wait in endSessionPressed and again for each unanswered try, with one Resend kept
// across the tries. It does not check the end button's flag, which the press has already cleared.
void TWStartQuizWindowController::requestQuizEnd()
{
    if (!m_endResend)
        m_endResend = std::make_unique<UnknownOutcome::Resend>(
            QString::fromLatin1(SocketOperations::declaration(SocketOperation::EndQuiz).name));
    const auto completion
        = MainQueue::bound(this, [this](const VantryResponsePtr &, const VantryError &error) {
              if (!m_model) {
                  m_endResend.reset();
                  return;
              }
              if (OutcomeUnknown::isOutcomeUnknown(error)) {
                  // The quiz may have ended: reopening the station's answers would send them into the
                  // service's refusal. Ending an ended quiz changes nothing, so the end goes again until it
                  // is answered.
                  qCWarning(lcKeloQuizzing) << "The quiz's end got no answer; sent again";
                  // Set at the first unanswered try and cleared only by a successful end. An end
                  // that gets no answer and is then refused therefore leaves the station closed,
                  // and so does a refusal of the next press.
                  m_quizEndWasLost = true;
                  m_endResend->after(this, [this] { requestQuizEnd(); });
                  return;
              }
              m_endResend.reset();
              showProgress(false);
              if (error) {
                  m_model->setIsEndQuizButtonEnabled(true);
                  // The quiz still runs on the service: the station takes its answers again, unless an end of
                  // it got lost on the way before: the instructor's End stands then, and only the instructor
                  // (End Quiz again) decides what becomes of the quiz, and a later refusal reopens nothing
                  // either. Nor does one that comes while the instructor's End Session is under way.
                  if (!m_quizEndWasLost && !m_model->isSessionEnding())
                      startStationQuiz();
                  logFailure(error, __LINE__, "endQuiz");
                  TWWindowControllerBase::showErrorWithMessage(localized(kCouldNotEndQuizMessage));
                  return;
              }
              m_quizEndWasLost = false;
              m_model->setIsQuizActive(false);
              m_model->setIsStartQuizButtonEnabled(false);
              m_model->setIsQuizComplete(true);
              // endSessionPressed has already stopped the station; the second stop closes it even
              // if quizzing began there again before the answer came.
              GatewayPort::current().quizStop();
              // The quiz's answers are the station's answers outside a question.
              if (const std::optional<VantryID> sessionId = m_model->sessionId())
                  StationVotes::tellNotCounted(sessionId->description(), QString(u""_s),
                      QCoreApplication::translate("StationVotes", "the quiz"));
          });
    const std::shared_ptr<FacilitatorSocketApi> api = m_socketApi.lock();
    if (!api) {
        completion(nullptr, VantryError(u"KeloQuizzing"_s, 100, u"No session socket"_s));
        return;
    }
    api->endQuizWithHandler(completion);
}

void TWStartQuizWindowController::startStationQuiz()
{
    const int64_t questions = m_model && m_model->quiz() ? m_model->quiz()->numberOfQuestions() : 0;
    GatewayPort &gateway = GatewayPort::current();
    // Clamped while still 64 bits wide, before the cast: 120 questions become 99, and 65536 become
    // 99 too, where a bare cast to 16 bits would give 0. Without a quiz the count is 0.
    gateway.quizStart(QString(),
        static_cast<unsigned short>(std::clamp<int64_t>(questions, 0, kGatewayMaximumQuizQuestions)));
    gateway.quizzingUpdateDisplay();
}

void TWStartQuizWindowController::closeButton()
{
    if (m_window)
        m_window->close();
}

// May be called more than once: the destructor calls it again after the toolbar has. Disconnecting
// first keeps the model's later signals from reaching the controller, and the null model makes
// startQuiz, endQuiz and pending completions return early.
void TWStartQuizWindowController::cleanup()
{
    if (m_model)
        m_model->disconnect(this);
    m_model = nullptr;
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
}

bool TWStartQuizWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the window's last events come while it is being destroyed, when the guarded
    // pointer can no longer be read as a frame view.
    if (event->type() == QEvent::Close && watched == m_window) {
        TWWindowFrameMemory::saveFrame(this, m_window);
        // Closed by its own button: the flag follows, so a reconnect does not bring it back.
        if (m_model && m_model->isStartQuizWindowVisible()) {
            // With the model's signals blocked, clearing the flag does not run the handler that
            // would close this window again from inside its own close; listeners learn of the
            // close from windowWillClose instead. When the flag was cleared first, there is
            // nothing to change.
            const QSignalBlocker blocker(m_model);
            m_model->setIsStartQuizWindowVisible(false);
        }
        emit windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}
