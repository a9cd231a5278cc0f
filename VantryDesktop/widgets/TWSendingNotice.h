#pragma once
// The line a window shows while a change the instructor made there is still on its way to the service: a
// service that holds its answer, or a change sent again and again until answered, would otherwise leave the
// window greyed, or showing nothing changed, without a word. It covers every change of the REST APIs,
// whatever window made it (RestChangesInFlight names each as it starts and completes): no window lists its
// own.
//
// A change belongs to the window the instructor was in as it started: the active window, or, when that one
// is already hidden (an alert just answered), the window activated before it that still shows. The line
// comes once the change has been out longer than a moment, so that a normal answer shows nothing, and goes
// when it completes. Should that window be gone by then, the line shows in the window the instructor is in.

#include <QString>

#include <chrono>

class QObject;
class QWidget;

// %1: what is being sent, in the operation's own words ("block students"), several joined by commas.
inline constexpr char kStillSendingMessage[] = "Still sending to the service: %1\u2026";

class TWSendingNotice {
public:
    // How long a change is out before its window says so.
    static constexpr std::chrono::milliseconds kMoment { 1500 };

    // Watches the changes from now on, for as long as owner lives; once at a time. The frame installs it as
    // the program starts.
    static void install(QObject *owner, std::chrono::milliseconds moment = kMoment);
    // What window's line says; empty while it shows none.
    static QString textIn(const QWidget *window);
};
