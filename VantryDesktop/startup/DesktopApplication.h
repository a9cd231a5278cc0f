#pragma once
// The application's own lifetime: it starts the first window and quits only through quit(),
// never because its last window closed (windows come and go while it runs).

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "startup/SingleInstance.h"
#include "startup/TWAppDelegate.h"

struct Alert;

class StartUpWarmUp;
class TerminationSignals;

class DesktopApplication : public QObject {
    Q_OBJECT
public:
    // Needs the QApplication to exist already.
    explicit DesktopApplication(QObject *parent = nullptr);
    ~DesktopApplication() override;

    // The program's start: a later launch's arguments go to the running instance (false: this process
    // should end at once); otherwise start-up runs with arguments, the program name left out.
    bool launch(const QStringList &arguments);
    TWAppDelegate *appDelegate() const { return m_appDelegate; }

    // How long quitting waits for a live session to end on the service, and for the changes in flight, before
    // it asks (a quit) or ends all the same (a signal); each Wait Longer waits as long again.
    static constexpr int kLiveSessionEndWaitMs = 4000;
    // Asked when the wait ran out before the service confirmed everything.
    static constexpr char kNotConfirmedMessage[]
        = "The service has not confirmed what KELO sent as it quits.";
    // %1: what is not confirmed ("end question, end session").
    static constexpr char kNotConfirmedWaitingFor[] = "Still waiting for: %1.";
    // What quitting now does, for one thing not confirmed and for more.
    static constexpr char kNotConfirmedChoiceOne[]
        = "The service may be slow: wait for it, or quit now and leave it undone where the service did not "
          "carry it out.";
    static constexpr char kNotConfirmedChoiceMany[]
        = "The service may be slow: wait for it, or quit now and leave them undone where the service did not "
          "carry them out.";
    // Said only when the live session's end is among them.
    static constexpr char kNotConfirmedSessionOpen[] = "The session may stay open on the service.";
    // Said only for left sessions whose kept clicker votes are still to be sent; %1: how many votes.
    static constexpr char kNotConfirmedKeptVote[]
        = "The clicker vote not yet sent is kept and sent at the next start, which ends the session after it "
          "and says so.";
    static constexpr char kNotConfirmedKeptVotes[] = "The %1 clicker votes not yet sent are kept and sent at "
                                                     "the next start, which ends the session after "
                                                     "them and says so.";
    static constexpr char kNotConfirmedKeptVotesSessions[]
        = "The %1 clicker votes not yet sent are kept and sent at the next start, which ends the sessions "
          "after them and says so.";
    // Said only for sessions kept for their end alone.
    static constexpr char kNotConfirmedLeftSession[]
        = "The session is ended at the next start, which says so.";
    static constexpr char kNotConfirmedLeftSessions[]
        = "The sessions are ended at the next start, which says so.";
    // As those, beside the live session's end not confirmed: the left ones told apart from it.
    static constexpr char kNotConfirmedLeftSessionBeside[]
        = "The session left earlier is ended at the next start, which says so.";
    // %1: how many sessions were left.
    static constexpr char kNotConfirmedLeftSessionsBeside[]
        = "The %1 sessions left earlier are ended at the next start, which says so.";
    static constexpr char kWaitLongerButton[] = "Wait Longer";
    static constexpr char kQuitAnywayButton[] = "Quit Anyway";
    // What the service has not confirmed as the program ends, each thing as the instructor knows it and as
    // often as it is open.
    struct NotConfirmed {
        // The live session's end.
        bool sessionEnd = false;
        // Sessions kept to be ended after their kept clicker votes, or for their end alone (left by the
        // instructor, or whose end the service did not confirm as the program quit).
        int leftSessions = 0;
        // Their clicker votes still to be sent, as the gateway keeps them.
        int keptVotes = 0;
        // The changes in flight, by name, one entry per change (a name twice for two); a change counted
        // without a name (a window's own send) by its request.
        QStringList changes;

        bool isEmpty() const { return !sessionEnd && leftSessions == 0 && changes.isEmpty(); }
        // One name per thing, as the question and the log say it: "end session", "12 clicker votes, then end
        // session", "grade question (2 changes)".
        QStringList names() const;
    };
    // The question asked when the wait ran out: it names what is open, and says what quitting now leaves
    // only of that.
    static Alert notConfirmedAlert(const NotConfirmed &open);
    // How long a signal's end waits for the windows' typed text to reach the service, and how long any end
    // waits for what the windows sent as their editing ended.
    static constexpr int kUnsavedTextWaitMs = 3000;

public slots:
    // The one way out: the Quit menu item, closing the login form or the dashboard, and SIGTERM or
    // SIGINT come here. The application delegate may refuse (a live session asks first); a signal
    // is not asked about. A live session is ended on the service before the program ends.
    void quit();
    // Quits without asking (start-up could not go on).
    void terminate(int exitCode);

private:
    // After an update cut short while its new version was on trial (update/UpdateInstaller): when this
    // program is that version, the previous one is back and started in its place; true then, and this one
    // ends.
    bool startsPreviousVersionAfterInterruptedUpdate(QStringList &arguments);
    void receiveLaunch(const QStringList &arguments);
    void quitFromSignal(int signalNumber);
    // mayAsk: a quit, whose instructor is asked when the end is not confirmed within the wait (wait longer,
    // or quit anyway); a signal does not ask, and logs what was not confirmed.
    void endLiveSessionThenTerminate(bool mayAsk);
    // Ends the program once the live session ended and the changes in flight settled.
    void terminateOnceSettled();
    // The wait's bound passed: ends the program, or asks first (mayAsk) while something is not confirmed.
    void endWaitRanOut(bool mayAsk);
    // What is not confirmed yet (the session's end, the left sessions, the changes in flight).
    NotConfirmed notConfirmed() const;
    // Every way out first ends the editing in every open window and sends the text the windows hold and
    // the service lacks (asking where it cannot, unless a signal asked for the end), waits for it to reach
    // the service, then goes on with next; nothing quits when the instructor stays.
    void saveTypedTextThen(bool mayAsk, std::function<void()> next);

    QPointer<TWAppDelegate> m_appDelegate;
    QPointer<SingleInstance> m_singleInstance;
    QPointer<TerminationSignals> m_terminationSignals;
    bool m_quitting = false;
    bool m_endingLiveSession = false;
    bool m_savingTypedText = false;
    // Whether the saving under way may ask (a quit), and which one it is.
    bool m_savingAsks = false;
    int m_typedTextSaving = 0;
    // The live session's end, as the program ends: whether it was carried through (or nothing was live).
    bool m_liveSessionEnded = false;
    // The instructor was asked about what the service has not confirmed (and may be waiting longer).
    bool m_askedNotConfirmed = false;
    bool m_watchingKeptSessions = false;
    std::unique_ptr<StartUpWarmUp> m_warmUp;
};
