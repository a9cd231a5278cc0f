#include "live/station/StationVotes.h"

#include "live/station/KeptStationVotes.h"

#include "alerts/AlertPresenter.h"
#include "gateway/GatewayPort.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcStationVotes, "kelo.station.votes")

namespace StationVotes {

namespace {

    constexpr std::chrono::milliseconds kPollInterval { 50 };
    constexpr std::chrono::milliseconds kFollowInterval { 200 };

    // ---- Held votes: the alert whose number follows the gateway ----

    // While an alert about held votes is up: its message follows what the gateway holds, and it closes by
    // itself (its closesWith goes) once nothing is held, or once the given object goes.
    class HeldVotesAlert : public QObject {
    public:
        HeldVotesAlert(Alert &alert, std::function<QString(int)> message, QObject *alsoClosesWith = nullptr,
            int (*count)() = &heldVotes)
            : m_message(std::move(message))
            , m_subject(new QObject(this))
            , m_text(new AlertText(alert.messageText, this))
        {
            alert.closesWith = m_subject;
            alert.liveMessageText = m_text;
            if (alsoClosesWith != nullptr)
                connect(alsoClosesWith, &QObject::destroyed, this, [this] { close(); });
            connect(&m_timer, &QTimer::timeout, this, [this, count] {
                const int held = count();
                if (held == 0) {
                    m_nothingHeld = true;
                    close();
                    return;
                }
                m_text->setText(m_message(held));
            });
            m_timer.start(kPollInterval);
        }
        // Whether it closed because nothing was held any more.
        bool closedForNothingHeld() const { return m_nothingHeld; }

    private:
        void close()
        {
            m_timer.stop();
            delete m_subject.data();
        }

        std::function<QString(int)> m_message;
        QPointer<QObject> m_subject;
        AlertText *m_text;
        QTimer m_timer;
        bool m_nothingHeld = false;
    };

    // The one question about votes held at an end that is up; the answers of the waits that ran out while
    // it was up.
    struct HeldQuestion {
        bool up = false;
        std::vector<std::function<void(int answer)>> joined;
    };
    HeldQuestion &heldQuestion()
    {
        static HeldQuestion question;
        return question;
    }

    // The questions whose held votes the instructor gave up with End Now: a later end (the session's) does
    // not ask about them again.
    struct GivenUp {
        QString sessionId;
        QString questionId;
    };
    std::vector<GivenUp> &givenUp()
    {
        static std::vector<GivenUp> questions;
        return questions;
    }

    // The held votes an end asks the instructor about: those not given up already.
    int heldToAsk()
    {
        std::vector<GivenUp> &questions = givenUp();
        int gaveUp = 0;
        for (auto it = questions.begin(); it != questions.end();) {
            const int held = GatewayPort::current().voteCounts(it->sessionId, it->questionId).held;
            if (held == 0) {
                // Their fate is known: nothing of the question is left to leave out.
                it = questions.erase(it);
                continue;
            }
            gaveUp += held;
            ++it;
        }
        return std::max(0, heldVotes() - gaveUp);
    }

    // Polls the gateway until count says nothing is held or limit has passed, then calls done with what is
    // held.
    void whenDeliveredOrLate(QObject *context, std::chrono::milliseconds limit,
        const std::function<int()> &count, const std::function<void(int held)> &done)
    {
        auto *timer = new QTimer(context);
        timer->setInterval(kPollInterval);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        QObject::connect(timer, &QTimer::timeout, context, [timer, deadline, count, done] {
            const int left = count();
            if (left != 0 && std::chrono::steady_clock::now() < deadline)
                return;
            timer->stop();
            timer->deleteLater();
            done(left);
        });
        timer->start();
    }

    void askWhileHeld(QObject *context, std::chrono::milliseconds limit, const GivenUp &scope,
        const std::function<void()> &then)
    {
        whenDeliveredOrLate(context, limit, &heldToAsk, [context, limit, scope, then](int held) {
            if (held == 0) {
                then();
                return;
            }
            const QPointer<QObject> alive(context);
            const auto answered = [alive, context, limit, scope, then](int answer) {
                if (!alive)
                    return;
                if (answer == 1 || heldToAsk() == 0) {
                    if (answer == 1) {
                        qCWarning(lcStationVotes,
                            "The instructor ends with %d votes of the base station held", heldToAsk());
                        if (!scope.sessionId.isEmpty())
                            givenUp().push_back(scope);
                    }
                    then();
                    return;
                }
                askWhileHeld(context, limit, scope, then);
            };
            HeldQuestion &question = heldQuestion();
            if (question.up) {
                // Another end asks the same now: its answer is this one's too.
                qCInfo(lcStationVotes,
                    "%d votes of the base station have no answer from the service yet; asked already", held);
                question.joined.push_back(answered);
                return;
            }
            qCWarning(lcStationVotes,
                "%d votes of the base station have no answer from the service yet; asking", held);
            question.up = true;
            Alert alert = votesHeldAlert(held);
            int answer = 0;
            {
                const HeldVotesAlert live(alert, &votesHeldMessage, nullptr, &heldToAsk);
                answer = AlertPresenter::current().runModal(alert);
            }
            const std::vector<std::function<void(int)>> joined = std::exchange(question.joined, {});
            question.up = false;
            answered(answer);
            for (const auto &other : joined)
                other(answer);
        });
    }

    // ---- Votes not counted: told per question, once their fate is known ----

    struct Tell {
        QString sessionId;
        std::optional<QString> questionId;
        QString about;
        QuestionNames questions;
    };
    struct Tells {
        QList<Tell> waiting; // in the order of their ends
        QPointer<QTimer> timer;
        bool telling = false;
    };
    Tells &tells()
    {
        static Tells t;
        return t;
    }

    // Votes kept for later (the session left meanwhile) have no fate yet either: the question's tell waits
    // for them too, and tells them under their own question.
    bool isHeld(const Tell &tell)
    {
        const StationVoteCounts counts = GatewayPort::current().voteCounts(tell.sessionId, tell.questionId);
        return counts.held > 0 || counts.kept > 0;
    }

    // "question 2", "question 2 and question 3", "question 1, question 2 and question 3".
    QString listed(const QStringList &names)
    {
        if (names.size() <= 1)
            return names.value(0);
        return QCoreApplication::translate("StationVotes", "%1 and %2")
            .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
    }

    int tellNow(const Tell &tell)
    {
        GatewayPort &gateway = GatewayPort::current();
        // A tell of the whole session takes its named questions' votes first, so that the alert can say
        // whose they were; what is left belongs to no question the session knows.
        StationVoteCounts untold;
        QStringList whose;
        if (!tell.questionId)
            for (const auto &[questionId, name] : tell.questions) {
                const StationVoteCounts ofQuestion = gateway.takeVotesNotCounted(tell.sessionId, questionId);
                if (ofQuestion.notCounted == 0 && ofQuestion.maybeNotCounted == 0)
                    continue;
                untold.notCounted += ofQuestion.notCounted;
                untold.maybeNotCounted += ofQuestion.maybeNotCounted;
                whose.append(name);
            }
        const StationVoteCounts rest = gateway.takeVotesNotCounted(tell.sessionId, tell.questionId);
        untold.notCounted += rest.notCounted;
        untold.maybeNotCounted += rest.maybeNotCounted;
        if (untold.notCounted == 0 && untold.maybeNotCounted == 0)
            return 0;
        // Named only when every vote told is of a named question.
        const QString about = !whose.isEmpty() && rest.notCounted == 0 && rest.maybeNotCounted == 0
            ? listed(whose)
            : tell.about;
        const QString which = !tell.questionId ? QStringLiteral("all its questions")
            : tell.questionId->isEmpty()       ? QStringLiteral("outside a question")
                                               : QStringLiteral("question ") + *tell.questionId;
        qCWarning(lcStationVotes,
            "%d votes of the base station (session %s, %s) were not counted by the service, %d may not have "
            "been",
            untold.notCounted, qUtf8Printable(tell.sessionId), qUtf8Printable(which), untold.maybeNotCounted);
        // Logged only when the program shows no windows (and no one put a presenter of their own in place).
        if (AlertPresenter::replacement() != nullptr
            || qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
            AlertPresenter::current().runModal(
                votesNotCountedAlert(untold.notCounted, untold.maybeNotCounted, about));
        return untold.notCounted + untold.maybeNotCounted;
    }

    // Tells, in the order of their ends, each waiting tell whose votes the gateway no longer holds; one alert
    // at a time. The number told.
    int tellWhatIsKnown()
    {
        Tells &t = tells();
        if (t.telling)
            return 0;
        int told = 0;
        for (;;) {
            const auto known = std::find_if(
                t.waiting.begin(), t.waiting.end(), [](const Tell &tell) { return !isHeld(tell); });
            if (known == t.waiting.end())
                break;
            const Tell tell = *known;
            t.waiting.erase(known);
            t.telling = true;
            told += tellNow(tell);
            t.telling = false;
        }
        if (t.waiting.isEmpty() && t.timer) {
            t.timer->stop();
            t.timer->deleteLater();
            t.timer = nullptr;
        }
        return told;
    }

    void follow()
    {
        Tells &t = tells();
        if (t.timer || t.waiting.isEmpty() || QCoreApplication::instance() == nullptr)
            return;
        auto *timer = new QTimer(QCoreApplication::instance());
        t.timer = timer;
        timer->setInterval(kFollowInterval);
        QObject::connect(timer, &QTimer::timeout, timer, [] { tellWhatIsKnown(); });
        timer->start();
    }

} // namespace

int heldVotes()
{
    // The station may be gone (pulled out) while the gateway still holds what it took.
    return GatewayPort::current().pendingVotes();
}

void afterDelivered(QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then)
{
    const int pending = heldVotes();
    if (pending == 0) {
        then();
        return;
    }
    qCInfo(lcStationVotes, "Waiting for %d votes of the base station to reach the service", pending);
    whenDeliveredOrLate(context, limit, &heldVotes, [then](int left) {
        if (left != 0)
            qCWarning(lcStationVotes,
                "%d votes of the base station have no answer from the service yet; going on", left);
        then();
    });
}

bool isLeftWithVotesKept(const QString &sessionId)
{
    return !sessionId.isEmpty() && KeptStationVotes::current().isWatching(sessionId);
}

void afterDeliveredOrAsked(QObject *context, const QString &sessionId, std::chrono::milliseconds limit,
    const std::function<void()> &then, const std::optional<QString> &questionId)
{
    // The gateway holds nothing once it has kept the votes for later: that is no delivery.
    const auto unlessKept = [sessionId, then] {
        if (isLeftWithVotesKept(sessionId)) {
            qCInfo(lcStationVotes,
                "Session %s was left with its votes kept: it ends on the service after them",
                qUtf8Printable(sessionId));
            return;
        }
        then();
    };
    const int pending = heldToAsk();
    if (pending == 0) {
        unlessKept();
        return;
    }
    qCInfo(lcStationVotes, "Waiting for %d votes of the base station to reach the service", pending);
    askWhileHeld(context, limit,
        questionId ? GivenUp { sessionId, *questionId } : GivenUp { QString(), QString() }, unlessKept);
}

int waitsOnHeldVotesQuestion()
{
    const HeldQuestion &question = heldQuestion();
    return question.up ? 1 + int(question.joined.size()) : 0;
}

bool isFollowingHeldVotes()
{
    return !tells().waiting.isEmpty();
}

int tellNotCounted(const QString &sessionId, const std::optional<QString> &questionId, const QString &about,
    const QuestionNames &questions)
{
    const Tell tell { sessionId, questionId, about, questions };
    // Votes still held may yet be stored (a post without its answer yet), or be refused: they are told
    // once the service answered them, never guessed now.
    if (isHeld(tell))
        qCInfo(lcStationVotes, "Following %d votes of the base station to the service's answer",
            GatewayPort::current().voteCounts(sessionId, questionId).held);
    tells().waiting.append(tell);
    const int told = tellWhatIsKnown();
    follow();
    return told;
}

QString votesHeldMessage(int votes)
{
    return votes == 1 ? QString::fromLatin1(kVoteHeldMessage)
                      : QString::fromLatin1(kVotesHeldMessage).arg(votes);
}

Alert votesHeldAlert(int votes)
{
    Alert alert;
    alert.messageText = votesHeldMessage(votes);
    alert.informativeText = QString::fromLatin1(votes == 1 ? kVoteHeldInformative : kVotesHeldInformative);
    alert.buttons = { QString::fromLatin1(kWaitLongerButton), QString::fromLatin1(kEndNowButton) };
    // Ending now gives up the votes still on their way.
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

namespace {

    // The text for one vote, or the plural one with the number.
    QString counted(long votes, const char *one, const char *many)
    {
        return votes == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(votes);
    }

} // namespace

Alert votesNotCountedAlert(long votes, long maybeNotCounted, const QString &about)
{
    Alert alert;
    const QString maybe = counted(maybeNotCounted, kVoteMaybeNotCountedMessage, kVotesMaybeNotCountedMessage);
    const QString maybeWhy = QString::fromLatin1(
        maybeNotCounted == 1 ? kVoteMaybeNotCountedInformative : kVotesMaybeNotCountedInformative);
    if (votes > 0) {
        alert.messageText = counted(votes, kVoteNotCountedMessage, kVotesNotCountedMessage);
        alert.informativeText
            = QString::fromLatin1(votes == 1 ? kVoteNotCountedInformative : kVotesNotCountedInformative);
        if (maybeNotCounted > 0)
            alert.informativeText += QLatin1Char(' ') + maybe + QLatin1Char(' ') + maybeWhy;
    } else {
        alert.messageText = maybe;
        alert.informativeText = maybeWhy;
    }
    if (!about.isEmpty())
        alert.informativeText = QString::fromLatin1(votes + maybeNotCounted == 1 ? kVoteCastForInformative
                                                                                 : kVotesCastForInformative)
                                    .arg(about)
            + QLatin1Char(' ') + alert.informativeText;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

QString heldVotesMessage(int votes)
{
    return votes == 1
        ? QCoreApplication::translate("StationVotes", "1 clicker vote is still waiting for the service.")
        : QCoreApplication::translate("StationVotes", "%1 clicker votes are still waiting for the service.")
              .arg(votes);
}

bool leaveWithHeldVotes(QObject *closesWith, const std::function<int(const Alert &)> &runModal)
{
    const int held = heldVotes();
    if (held == 0)
        return true;
    Alert alert = leaveWithHeldVotesAlert(held);
    const HeldVotesAlert live(alert, &heldVotesMessage, closesWith);
    const int answer = runModal(alert);
    // Nothing held any more: leaving loses nothing, and the instructor's Cancel goes on.
    const bool leave = answer == 1 || live.closedForNothingHeld();
    qCInfo(lcStationVotes, "Leaving the session with %d votes of the base station held: %s", heldVotes(),
        leave ? "left" : "kept waiting");
    return leave;
}

Alert leaveWithHeldVotesAlert(int held)
{
    Alert alert;
    alert.messageText = heldVotesMessage(held);
    alert.informativeText = held == 1
        ? QCoreApplication::translate("StationVotes",
            "It is sent as soon as the connection is back. If you leave, it is kept and sent when the "
            "service "
            "answers again (at the next start if the application quits first), and the session ends there "
            "after it.")
        : QCoreApplication::translate("StationVotes",
            "They are sent as soon as the connection is back. If you leave, they are kept and sent when "
            "the service answers again (at the next start if the application quits first), and the session "
            "ends there after them.");
    alert.buttons = { QCoreApplication::translate("StationVotes", kKeepWaitingButtonTitle),
        QCoreApplication::translate("StationVotes", kLeaveAnywayButtonTitle) };
    return alert;
}

} // namespace StationVotes
