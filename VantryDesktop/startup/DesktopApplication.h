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

    // How long quitting waits for a live session to end on the service.
    static constexpr int kLiveSessionEndWaitMs = 4000;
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
    void endLiveSessionThenTerminate();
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
    std::unique_ptr<StartUpWarmUp> m_warmUp;
};
