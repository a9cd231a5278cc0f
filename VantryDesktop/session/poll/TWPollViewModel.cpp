/*
 * Holds the poll window's state and turns time and votes into what the window and the base station
 * show. setPollingActive opens a question by setting its start time and a one-second timer; each
 * tick runs updateTimer, which derives the text, passes it on through updateDisplay and reports a
 * finished countdown. Time is measured from the start time and not counted in ticks, so a late
 * tick loses nothing. Votes arrive by notification and wait in m_votes for the next update. The
 * question has to be set before polling is made active.
 */
#include "session/poll/TWPollViewModel.h"

#include "session/TWPollingSessionModel.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "results/ResponsesAdapter.h"

#include "core/VantryDate.h"
#include "gateway/GatewayPort.h"
#include "notifications/NotificationCenter.h"

#include <algorithm>
#include <cmath>

// Empty until the first TWPollViewModel is built; its constructor fills them in.
QString POLL_QUESTION_TYPE;
QString POLL_QUESTION_VOTE_COUNT;
QString POLL_TIMER_DISPLAY;
QString POLL_BACKGROUND_TASK_COUNT;
QString POLL_ACTIVE;

namespace {

// The longest time the display shows: 59:59.
constexpr double kMaxShownSeconds = 3599;
constexpr qint64 kTimerStepSeconds = 30;
constexpr int kTickMs = 1000;

// The station takes 16-bit counts; a larger one would wrap to a negative number there.
short stationCount(qint64 count)
{
    // Clamps before the cast: 40000 becomes 32767 and -1 becomes 0.
    return short(std::clamp<qint64>(count, 0, 32767));
}

// A choice's votes may be counted under its upper-case label ("A").
qint64 voteOf(const JsonDictPtr &votes, const QString &key)
{
    return ResponsesAdapter::valueForAnswer(votes, key).toInt64();
}

} // namespace

TWPollViewModel::TWPollViewModel(QObject *parent)
    : QObject(parent)
{
    POLL_QUESTION_TYPE = QStringLiteral("selectedQuestionType");
    POLL_QUESTION_VOTE_COUNT = QStringLiteral("voteCount");
    POLL_TIMER_DISPLAY = QStringLiteral("pollingTimerDisplay");
    POLL_BACKGROUND_TASK_COUNT = QStringLiteral("backgroundTaskCount");
    POLL_ACTIVE = QStringLiteral("pollingActive");
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kBlockingOverlayHiddenDidChangeNotification), nullptr,
        [this](const Notification &n) { onBlockingOverlayHiddenDidChange(n); });
}

void TWPollViewModel::observeSession(QObject *sessionModel)
{
    NotificationCenter::defaultCenter().observeOnlyFrom(this, QString::fromLatin1(kUpdateVotesNotification),
        { sessionModel }, [this](const Notification &n) { onUpdateVotes(n); });
}

TWPollViewModel::~TWPollViewModel()
{
    cleanup();
}

void TWPollViewModel::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    stopTimer();
}

void TWPollViewModel::stopTimer()
{
    delete m_timer;
    // isTimerRunning reads this pointer, and deleting null does nothing, so clearing it keeps both
    // the answer and a repeated stop right.
    m_timer = nullptr;
}

void TWPollViewModel::setSelectedQuestionType(int type)
{
    if (m_selectedQuestionType == type)
        return;
    m_selectedQuestionType = type;
    emit selectedQuestionTypeChanged();
}

void TWPollViewModel::setBackgroundTaskCount(qint64 count)
{
    if (m_backgroundTaskCount != count) {
        m_backgroundTaskCount = count;
        emit backgroundTaskCountChanged();
    }
    // Run even for an unchanged count; setPollingInProgress drops what is no change.
    updatePollingInProgress();
}

void TWPollViewModel::updatePollingInProgress()
{
    // An open question keeps this true after its start request ends, so listeners see one change
    // and not a flicker between the two.
    setPollingInProgress(m_backgroundTaskCount >= 1 || m_pollingActive);
}

void TWPollViewModel::setPollingInProgress(bool inProgress)
{
    if (m_pollingInProgress == inProgress)
        return;
    m_pollingInProgress = inProgress;
    emit pollingInProgressChanged();
    // Posted with no sender, so a listener cannot pick out one model by it.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kInProgressChangedEventNotification),
        nullptr, { { QString::fromLatin1(kInProgressChangedKey), inProgress } });
}

void TWPollViewModel::setPollingActive(bool active)
{
    if (m_pollingActive == active)
        return;
    m_pollingActive = active;
    // The new state is stored before the signal, because the view's setUIState reads
    // pollingActive() back while handling it.
    emit pollingActiveChanged();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    updatePollingInProgress();
    if (!active) {
        stopTimer();
        center.post(QString::fromLatin1(kOnPollingStoppedNotification), this);
        return;
    }
    const double now = VantryDate::now().timeIntervalSince1970();
    // The opening tick: the start time's setter runs it, unless the last question began at the very
    // same moment.
    if (m_timeInterval == now)
        updateTimer();
    else
        setTimeInterval(now);
    // Removes a timer left from before, so that two never tick at once.
    stopTimer();
    // Not bound to a widget, so it ticks on while a modal alert runs or a menu is open.
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &TWPollViewModel::updateTimer);
    m_timer->start();
    // A new dictionary instead of emptying the old one, which onUpdateVotes may have taken from a
    // sender that still holds it.
    m_votes = JsonDict::create();
    setVoteCount(0);
    // The started notification carries the question, so without one set beforehand it is not
    // posted, though the timer runs.
    if (m_currentPollingQuestion)
        center.post(QString::fromLatin1(kOnPollingStartedNotification), this,
            { { QString::fromLatin1(kQuestionKey), QVariant::fromValue(m_currentPollingQuestion) } });
}

void TWPollViewModel::setVoteCount(qint64 count)
{
    if (m_voteCount == count)
        return;
    m_voteCount = count;
    emit voteCountChanged();
}

void TWPollViewModel::setTimeInterval(double seconds)
{
    if (m_timeInterval == seconds)
        return;
    m_timeInterval = seconds;
    updateTimer();
}

// A change takes effect at once through a full update, not at the next tick; a countdown cut to 0
// therefore reports its end from within this call.
void TWPollViewModel::setNextCountdownTime(qint64 seconds)
{
    if (m_nextCountdownTime == seconds)
        return;
    m_nextCountdownTime = seconds;
    updateTimer();
}

void TWPollViewModel::setIsBlockingOverlayHidden(bool hidden)
{
    if (m_isBlockingOverlayHidden == hidden)
        return;
    m_isBlockingOverlayHidden = hidden;
    emit isBlockingOverlayHiddenChanged();
}

// Two updates that round to the same text give one signal.
void TWPollViewModel::setPollingTimerDisplay(const QString &text)
{
    if (m_pollingTimerDisplay == text)
        return;
    m_pollingTimerDisplay = text;
    emit pollingTimerDisplayChanged();
}

double TWPollViewModel::elapsed() const
{
    return VantryDate::now().timeIntervalSince1970() - m_timeInterval;
}

void TWPollViewModel::updateTimer()
{
    const double e = elapsed();
    // Only the count-up display stops at the hour: a countdown that was stepped up past it must
    // still run out.
    const double t = m_timerCountsDown
        ? std::max(0.0, double(m_nextCountdownTime) - e)
        : std::clamp(double(m_nextCountdownTime) + std::min(e, kMaxShownSeconds), 0.0, kMaxShownSeconds);
    // Seconds are rounded to the nearest, which can give 60 and needs the carry below: a countdown
    // of 90 after 30.2 seconds leaves 59.8, so 0 minutes and 60 seconds become 1:00.
    int minutes = int(std::floor(t / 60));
    int seconds = int(std::floor(t - 60.0 * minutes + 0.5));
    if (seconds > 59) {
        ++minutes;
        seconds = 0;
    }
    // The text must be set before updateDisplay, which sends it to the station.
    setPollingTimerDisplay(QString::asprintf(kPollingTimerDisplayFormat, minutes, seconds));
    updateDisplay();
    // Posted again at each update while the countdown stands at 0, until the question is ended, so
    // a receiver must cope with repeats.
    if (m_timerCountsDown && t <= 0)
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kCountdownTimerCompletedNotification));
}

// Walks through the answer keys one per call, with index and total kept by the caller for each
// question type. No answers give an empty key and 0, and leave both untouched.
std::pair<QString, qint64> TWPollViewModel::nextRotatedAnswer(qint64 &index, qint64 &total)
{
    const QStringList keys = m_votes->keys();
    const qint64 n = keys.size();
    if (n == 0)
        return { QString(), 0 };
    // A changed number of keys starts again at the first one. Otherwise total equals n and is
    // above 0, so the modulo is valid: with 3 keys, index 2 goes back to 0.
    if (n != total) {
        index = 0;
        total = n;
    } else {
        index = (index + 1) % total;
    }
    const QString key = keys.at(index);
    return { key, voteOf(m_votes, key) };
}

// Sends the station the call that fits the open question's type; other types send nothing. It also
// runs when the time is stepped, which moves a free-text rotation on as well.
void TWPollViewModel::updateDisplay()
{
    if (!m_currentPollingQuestion || !m_votes)
        return;
    GatewayPort &gateway = GatewayPort::current();
    const short voteCount = stationCount(m_voteCount);
    const QString &text = m_pollingTimerDisplay;
    switch (m_currentPollingQuestion->questionType()) {
    case kQuestionTypeMulti:
        gateway.pollingUpdateDisplayMultipleChoice(voteCount, text, stationCount(voteOf(m_votes, u"a"_qs)),
            stationCount(voteOf(m_votes, u"b"_qs)), stationCount(voteOf(m_votes, u"c"_qs)),
            stationCount(voteOf(m_votes, u"d"_qs)), stationCount(voteOf(m_votes, u"e"_qs)));
        break;
    case kQuestionTypeShort: {
        const auto [key, count] = nextRotatedAnswer(m_shortAnswerIndex, m_shortAnswerTotal);
        gateway.pollingUpdateDisplayShortAnswer(voteCount, text, key, stationCount(count));
        break;
    }
    case kQuestionTypeNumer: {
        const auto [key, count] = nextRotatedAnswer(m_numericAnswerIndex, m_numericAnswerTotal);
        gateway.pollingUpdateDisplayNumeric(voteCount, text, key, stationCount(count));
        break;
    }
    case kQuestionTypeTarget:
        gateway.pollingUpdateDisplayTarget(voteCount, text);
        break;
    default:
        break;
    }
}

// Counting up, the step is added to the shown time: 3590 + 30 is held at 3599. Counting down, it
// lengthens the countdown: 60 with 20 seconds gone becomes 90, which leaves 70.
void TWPollViewModel::incrementPollingTimerTime()
{
    if (!m_timerCountsDown) {
        setNextCountdownTime(
            std::min<qint64>(m_nextCountdownTime + kTimerStepSeconds, qint64(kMaxShownSeconds)));
        return;
    }
    // The remaining time never exceeds the hour the display shows.
    const double limit = std::max(0.0, elapsed()) + kMaxShownSeconds;
    // After 100 seconds the limit is 3699, so a length of 3690 grows to 3699 and not to 3720,
    // leaving 3599.
    setNextCountdownTime(qint64(std::min(double(m_nextCountdownTime + kTimerStepSeconds), limit)));
}

void TWPollViewModel::decrementPollingTimerTime()
{
    if (m_timerCountsDown) {
        // 31 becomes 1, and 30 or less becomes 0. A step that takes the length below the elapsed
        // time ends the countdown.
        setNextCountdownTime(
            m_nextCountdownTime >= kTimerStepSeconds + 1 ? m_nextCountdownTime - kTimerStepSeconds : 0);
        return;
    }
    // The shown time never goes below zero.
    const double floor = -std::min(elapsed(), kMaxShownSeconds);
    // The offset may go negative, but only as far as the time already shown: after 12.7 seconds a
    // step from 0 stops at -12, as the cast cuts towards zero.
    setNextCountdownTime(qint64(std::max(double(m_nextCountdownTime - kTimerStepSeconds), floor)));
}

void TWPollViewModel::onUpdateVotes(const Notification &notification)
{
    const QVariant value = notification.userInfo.value(QString::fromLatin1(kVotesKey));
    if (!value.isValid())
        return;
    // Replaces the whole dictionary and leaves voteCount alone. A value of another type gives a
    // null pointer, which updateDisplay checks for.
    m_votes = value.value<JsonDictPtr>();
}

void TWPollViewModel::onBlockingOverlayHiddenDidChange(const Notification &notification)
{
    const QVariant value = notification.userInfo.value(QString::fromLatin1(kIsBlockingOverlayHiddenKey));
    // A missing value must not pass as false, which would bring the overlay up.
    if (!value.isValid())
        return;
    setIsBlockingOverlayHidden(value.toBool());
}
