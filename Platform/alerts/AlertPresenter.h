#pragma once
// Modal alerts (message, informative text, style or icon, one to three buttons) that answer which button was
// chosen; tests and unattended runs put their own presenter in place.

#include "AlertText.h"
#include "CurrentInstance.h"
#include "WindowLevels.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

enum class AlertStyle { Warning, Informational, Critical };

struct Alert {
    QString messageText;
    QString informativeText;
    AlertStyle style = AlertStyle::Warning;
    // An image file or resource shown in place of the style's icon; empty for the style's.
    QString iconPath;
    // In order; the first is the default (Return, and where the keys start) unless it is the destructive
    // one. None means a single "OK".
    QStringList buttons;
    int windowLevel = kNormalWindowLevel;
    // The answer that changes nothing (Don't Quit, Keep Waiting, Cancel): Escape and the window's close box
    // give it, and so does an alert that closes because its question went away. -1: the button titled
    // "Cancel", else the first.
    int cancelButton = -1;
    // The answer that overwrites or removes what the instructor made by hand (points set by hand, a
    // session, typed feedback), -1 when no answer does. It is never the default nor the cancel answer: a
    // Return pressed in haste keeps the instructor's work.
    int destructiveButton = -1;
    // What the question is about: when it is destroyed while the alert is up, the question no longer applies
    // and the alert closes by itself with the cancel answer.
    QPointer<QObject> closesWith;
    // When set, the message shown follows it while the alert is up (messageText is then its text at the
    // start).
    QPointer<AlertText> liveMessageText;
};

class AlertPresenter : public CurrentInstance<AlertPresenter> {
public:
    virtual ~AlertPresenter() = default;

    // Shows alert and waits for the answer: the index of the chosen button (0 = first).
    virtual int runModal(const Alert &alert) = 0;

    // The application's own presenter when one is installed, else a message box; when the environment
    // variable KELO_ALERTS_AUTO_ANSWER is set (unattended whole-program runs), a presenter that logs each
    // alert and answers with its first button, whatever is installed.
    static AlertPresenter &realInstance();
    // Installs the presenter that realInstance() gives (not owned; null for the message box). A
    // replacement put in place with setCurrent() still takes precedence over it.
    static void setApplicationPresenter(AlertPresenter *presenter);
    static AlertPresenter *applicationPresenter();
    // The index of alert's answer that changes nothing (see Alert::cancelButton); never the destructive one.
    static int cancelAnswer(const Alert &alert);
    // The index of the answer Return gives and the keys start on: the first button, or the cancel answer
    // when the first is the destructive one.
    static int defaultAnswer(const Alert &alert);
    // Whether alerts are answered unattended (KELO_ALERTS_AUTO_ANSWER).
    static bool answersUnattended();
};
