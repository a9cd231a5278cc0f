#pragma once
// Watches whether the base station's votes wait for the service (the gateway posts a batch again after
// no reply or a fault of the service), for a live session's toolbar to say so until they are through.

#include <QObject>
#include <QTimer>

class QLabel;

inline constexpr char kStationVotesWaitingText[] = "Votes from the base station are waiting for the service";

class StationVotesWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    // Looks once a second from start() on.
    explicit StationVotesWatch(QObject *parent = nullptr);

    void start();
    void stop();
    bool waiting() const { return m_waiting; }
    // Looks now (the timer's action).
    void check();

    // Shows the state on a toolbar's network icon: a warning picture with the text as its tool tip and
    // accessible name while votes wait; with false, the tool tip goes and the caller's animation returns.
    static void showOn(QLabel *icon, bool waiting);

signals:
    void waitingChanged(bool waiting);

private:
    QTimer m_timer;
    bool m_waiting = false;
};
