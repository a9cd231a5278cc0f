#pragma once
// Watches whether the base station's votes wait for the service (the gateway posts a batch again after
// no reply or a fault of the service), for a live session's toolbar to say so until they are through; and
// whether the gateway can write the class's votes down on this computer, which the instructor is told once.

#include <QObject>
#include <QTimer>

class QLabel;
struct Alert;
enum class VoteJournalTrouble;

inline constexpr char kStationVotesWaitingText[] = "Votes from the base station are waiting for the service";
// The votes still go to the service. A program that ends before the service stored them loses those not on
// the disk; and a next start posts again, as a batch of their own, votes on the disk whose batch went out
// unwritten: under the batch's identity when they are its votes alone, else (later votes of its question also
// on the disk and in no batch yet) under another, and the service counts them twice.
inline constexpr char kVoteJournalTroubleMessage[]
    = "KELO cannot write the class's votes down on this computer (%1): they still go to the service, but a "
      "crash now could lose some of them or have some counted twice.";
inline constexpr char kVoteJournalTroubleInformative[]
    = "Free some space on the disk, or make KELO's data folder writable again: KELO keeps trying to write "
      "them down.";

class StationVotesWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    // Looks once a second from start() on.
    explicit StationVotesWatch(QObject *parent = nullptr);

    void start();
    void stop();
    bool waiting() const { return m_waiting; }
    // Looks now (the timer's action). A journal that cannot write is told from the main loop, once.
    void check();
    static Alert voteJournalTroubleAlert(VoteJournalTrouble trouble);

    // Shows the state on a toolbar's network icon: a warning picture with the text as its tool tip and
    // accessible name while votes wait; with false, the tool tip goes and the caller's animation returns.
    static void showOn(QLabel *icon, bool waiting);

signals:
    void waitingChanged(bool waiting);

private:
    QTimer m_timer;
    bool m_waiting = false;
};
