/*
 * Keeps the results windows of one polling session, with the target grading windows and the
 * settings window that belong to them; the lists live in the collection model. A window asks by
 * notification for a compare window, for grading or for settings, and the handlers here build or
 * close what was asked for. A closing results window comes back through resultsWindowWillClose,
 * which either keeps it hidden or releases it. The constructor registers no observers, so requests
 * are heard once createObservers has run, and cleanup ends that. News for the windows is posted
 * with this object as sender.
 */
#include "results/window/TWResultsWindowsCollectionController.h"

#include "widgets/TWUnsavedTextRegistry.h"

#include "results/ResultsGradingNotifications.h"
#include "results/ResultsLog.h"
#include "results/ResultsRefreshNotifications.h"
#include "results/general/TWGeneralAnswerResultsViewController.h"
#include "results/grading/TWTargetGradingWindowController.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/target/TWTargetResultsTableViewController.h"
#include "results/target/TWTargetResultsViewController.h"
#include "results/window/TWResultsWindowController.h"

#include "widgets/TWWindowFrameMemory.h"

#include "alerts/WindowLevels.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"

#include <QPointer>
#include <QTableWidget>

namespace {

// Showing a window that is already visible does not bring it forward, hence the raise and the
// activation, which also gives it the keyboard.
void orderFront(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

// Asking can build the window, since window() makes it at the first call. Qt counts covered and
// minimized windows as visible too.
bool isShown(TWResultsWindowController *controller)
{
    return controller->window() && controller->window()->isVisible();
}

} // namespace

TWResultsWindowsCollectionController::TWResultsWindowsCollectionController(
    bool isActiveSession, QObject *parent)
    : QObject(parent)
    , m_isActiveSession(isActiveSession)
    , m_model(new TWResultsWindowsCollectionModel(this))
    , m_runModal([](QWidget *window) { ModalSession::runModalForWindow(window); })
{
    // Windows made later take this object as their QObject parent, so any still alive at its end
    // go with it.
    qCDebug(lcKeloResults) << "results windows collection made" << this;
}

TWResultsWindowsCollectionController::~TWResultsWindowsCollectionController()
{
    // The observers hold a bare this, so they have to be gone before the object is.
    cleanup();
    qCDebug(lcKeloResults) << "results windows collection released" << this;
}

int TWResultsWindowsCollectionController::sessionWindowLevel() const
{
    // Used when a grading window opens and when its results window comes back, so that both stand
    // at the level of their kind of session. The show and reconnect paths take their level from
    // the caller instead.
    return m_isActiveSession ? kStatusWindowLevel : kNormalWindowLevel;
}

// The session and the parent controller are read once, here, so the model must have both before
// this runs; a session set later would not be followed.
void TWResultsWindowsCollectionController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const TWResultsSessionSourcePtr session = m_model->pollingSessionModel();
    QObject *sessionSender = session ? session->notificationSender() : nullptr;
    // The session's requests, from its model and its owner: another session's leave these windows be.
    center.observeOnlyFrom(this, QString::fromLatin1(kResultsWindowControlsShouldBeEnabledNotification),
        { sessionSender, m_model->parentController() },
        [this](const Notification &n) { resultsWindowControlsShouldBeEnabled(n); });
    // A null sender would not tie the observer to this session, and a deletion in another one
    // would shift the selections here. With no session there is nothing to register.
    if (sessionSender != nullptr)
        center.addObserver(this, QString::fromLatin1(kOnQuestionDeletedNotification), sessionSender,
            [this](const Notification &n) { onQuestionDeleted(n); });
    // Registered without a sender because the windows come and go; the handler compares the sender
    // with its own windows.
    center.addObserver(this, QString::fromLatin1(kIsTargetGradingModeEnabledNotification), nullptr,
        [this](const Notification &n) { isTargetGradingModeEnabled(n); });
    center.addObserver(this, QString::fromLatin1(kShowSessionSettingsWindowNotification), nullptr,
        [this](const Notification &) { showSessionSettingsWindow(); });
}

// The compare requests of the single windows are registered under this object as well, so the one
// removal drops them along with those of createObservers.
void TWResultsWindowsCollectionController::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_model->cleanup();
}

// The compare observer is bound to this window as sender and captures it as a bare pointer.
// releaseResultsWindow has to undo it before the window controller is deleted.
void TWResultsWindowsCollectionController::createObserversForResultsWindowController(
    TWResultsWindowController *controller)
{
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kCreateResultsWindowNotification), controller,
        [this, controller](const Notification &) { createResultsWindow(controller); });
    controller->setCollection(this, m_model->parentController());
    connect(controller, &TWResultsWindowController::windowWillClose, this,
        &TWResultsWindowsCollectionController::resultsWindowWillClose);
}

// With a source, the new window gets a copy of its view model and is laid out after it. Without
// one it starts fresh on the session, and is still laid out after the first window if there is
// one. Only a window with others beside it is brought to the front here; the first of a session is
// left for unhideWithWindowLevel to show.
TWResultsWindowController *TWResultsWindowsCollectionController::createResultsWindow(
    TWResultsWindowController *source)
{
    QList<TWResultsWindowController *> &windows = m_model->resultsWindows();
    auto *controller = source
        ? new TWResultsWindowController(source->model()->mutableCopy(), m_isActiveSession, this)
        : new TWResultsWindowController(m_model->pollingSessionModel(), m_isActiveSession, this);
    createObserversForResultsWindowController(controller);
    // Must come before setupNewController, which uses the response view controllers without a
    // check; they are null until the window is built.
    QWidget *window = controller->window();
    if (!windows.isEmpty()) {
        TWResultsWindowController *existing = source ? source : windows.first();
        setupNewController(controller, existing);
        // Opened after the frame is set, because setupNewController has already taken the strip's
        // width off that frame.
        if (existing->model()->isSlidePanelToggled())
            controller->toggleResultsSlidePanel();
    } else {
        controller->model()->setPollingSessionModel(m_model->pollingSessionModel());
        window->setGeometry(
            TWWindowFrameMemory::centeredWindowFrameFromParent(controller, window, m_model->parentWindow()));
        if (controller->model()->isPastSession())
            controller->toggleResultsSlidePanel();
        // For a past session the strip opens between the two placements, so this one sees the
        // window with its strip open and has the last word on the geometry.
        window->setGeometry(
            TWWindowFrameMemory::frameBasedFromParent(controller, window, m_model->parentWindow()));
    }
    controller->updateState();
    // Appended last: the test for an empty list and the choice of the first window above must
    // speak of the windows that were there before this one.
    windows.append(controller);
    return controller;
}

// Expects the new window to be built already. The view model is flagged for the length of the
// setup, and the flag is cleared before the window is shown.
void TWResultsWindowsCollectionController::setupNewController(
    TWResultsWindowController *newController, TWResultsWindowController *existing)
{
    if (!newController || !existing)
        return;
    newController->model()->setIsSettingUpCompareWindow(true);
    QWidget *source = existing->window();
    QRect frame = source ? source->geometry() : QRect();
    // 60 to the right and 40 lower.
    frame.translate(60, 40);
    // The new window starts with its strip shut, so it takes the source's width without the strip.
    // A source at 100, 100 that is 1000 wide with a 316 strip gives a window at 160, 140 that is
    // 684 wide.
    if (existing->model()->isSlidePanelToggled())
        frame.setWidth(frame.width() - int(existing->model()->lastQuestionImagesViewWidth()));
    newController->multipleChoiceResultsViewController()->updateAnswerScoresFieldsDelegate();
    QWidget *window = newController->window();
    window->setGeometry(frame);
    newController->copyTargetLayoutFrom(existing);
    QTableWidget *table = newController->targetResultsTableViewController()->tableView();
    QTableWidget *sourceTable = existing->targetResultsTableViewController()->tableView();
    if (table && sourceTable)
        table->setColumnWidth(TWTargetResultsTableViewController::ResponseColumn,
            sourceTable->columnWidth(TWTargetResultsTableViewController::ResponseColumn));
    // A compare window left at another level could end up behind its source or above windows the
    // source stays under.
    WindowLevels::current().setWindowLevel(window, source ? WindowLevels::current().windowLevel(source) : 0);
    newController->model()->setIsSettingUpCompareWindow(false);
    orderFront(window);
}

// Three outcomes. The last window of a live session stays in the list, not cleaned up, and the
// close is announced. The last window of a past session is cleaned up and released, and the
// emptied list brings the announcement at the end. One of several windows is cleaned up and
// released with no announcement.
void TWResultsWindowsCollectionController::resultsWindowWillClose(TWResultsWindowController *controller)
{
    QList<TWResultsWindowController *> &windows = m_model->resultsWindows();
    if (windows.contains(controller)) {
        const bool only = windows.size() == 1;
        // Without a session the window is treated as a live one, so a last window is kept.
        const bool past = m_model->pollingSessionModel() && m_model->pollingSessionModel()->isPastSession();
        // The frame is saved for the last window alone, so closing one of several leaves the
        // remembered place as it was.
        if (only)
            TWWindowFrameMemory::saveFrame(controller, controller->window());
        if (past || !only)
            controller->cleanup();
        if (only && !past) {
            // A live session keeps its last window, hidden, for the next time the results are shown.
            allResultsWindowsDidClose();
        } else {
            windows.removeOne(controller);
            releaseResultsWindow(controller);
        }
    }
    // Not reached by the kept live window, which is still in the list, so its close is not
    // announced a second time from here.
    if (windows.isEmpty())
        allResultsWindowsDidClose();
}

// Leaves the list alone: the callers take the window out themselves. The observer goes first
// because its closure holds the bare controller pointer.
void TWResultsWindowsCollectionController::releaseResultsWindow(TWResultsWindowController *controller)
{
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(kCreateResultsWindowNotification), controller);
    disconnect(controller, nullptr, this, nullptr);
    // It may be closing right now, inside its own notification.
    controller->deleteLater();
}

// Tells how many questions the session holds, so the receiver need not reach for it; without a
// session that is 0 and not past.
void TWResultsWindowsCollectionController::allResultsWindowsDidClose()
{
    const TWResultsSessionSourcePtr session = m_model->pollingSessionModel();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kAllResultsWindowsDidCloseNotification),
        this,
        { { QString::fromLatin1(kQuestionCountKey),
              qlonglong(session ? session->sortedQuestions().size() : 0) },
            { QString::fromLatin1(kIsPastSessionKey), session && session->isPastSession() } });
}

// Asks the visible windows one by one and stops at the first refusal. Nothing is closed here, so
// windows that already agreed stay open when a later one refuses. The windows are gathered
// beforehand as guarded pointers because the list may change while a question is up.
bool TWResultsWindowsCollectionController::mayCloseAll()
{
    QList<QPointer<QWidget>> windows;
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows()))
        if (QWidget *window = controller->window(); window && window->isVisible())
            windows.append(window);
    const QPointer<TWResultsWindowsCollectionController> self(this);
    for (const QPointer<QWidget> &window : std::as_const(windows)) {
        // A question may run: the window, or the whole set, may go meanwhile.
        if (window && !TWUnsavedTextRegistry::mayClose(window))
            return false;
        if (!self)
            return false;
    }
    return true;
}

// Does not ask; refusing is possible in mayCloseAll. The order matters: entries are taken, then
// grading windows go, then results windows, and the announcement follows once the list is empty.
void TWResultsWindowsCollectionController::closeAll()
{
    // The session goes with its windows: nobody is there to keep editing. Points typed and not yet taken go
    // out first, while the windows still reach the session (their cleanup cuts them off).
    const TWUnsavedTextRegistry::ProgramCloses byProgram;
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows())) {
        if (QWidget *window = controller->window(); window && window->isVisible())
            TWUnsavedTextRegistry::takeEntries(window);
    }
    QList<TWTargetGradingWindowController *> grading;
    // Emptied before the closing starts, so code reached from a close finds no grading windows
    // left, and the loop runs over a list nobody else can change.
    grading.swap(m_model->targetGradingWindows());
    for (TWTargetGradingWindowController *controller : grading) {
        controller->cleanup();
        if (controller->window())
            controller->window()->close();
        controller->deleteLater();
    }
    QList<TWResultsWindowController *> &windows = m_model->resultsWindows();
    if (!windows.isEmpty())
        windows.first()->cleanup();
    // Closing can lead into resultsWindowWillClose, which takes windows out of the list, so the
    // loop needs its own copy. The pointers in it stay good because released controllers are
    // deleted later, from the event loop.
    const QList<TWResultsWindowController *> snapshot = windows;
    for (TWResultsWindowController *controller : snapshot) {
        controller->cleanup();
        if (QWidget *window = controller->window())
            window->close();
    }
    // Releases what the closing left in the list, such as the last window of a live session, which
    // resultsWindowWillClose keeps.
    for (TWResultsWindowController *controller : std::as_const(windows))
        releaseResultsWindow(controller);
    windows.clear();
    allResultsWindowsDidClose();
    if (TWSessionSettingsWindow *settings = m_model->sessionSettingsController();
        settings && settings->isWindowVisible() && settings->window())
        settings->window()->close();
}

// While there are grading windows, the newest one decides alone, as the results window it was
// opened from is hidden.
bool TWResultsWindowsCollectionController::windowsAreVisible() const
{
    const auto &grading = m_model->targetGradingWindows();
    if (!grading.isEmpty())
        return grading.last()->window() && grading.last()->window()->isVisible();
    const auto &windows = m_model->resultsWindows();
    return std::any_of(windows.begin(), windows.end(), isShown);
}

// Also the way the first window of a session appears: it is created if the list is empty and then
// shown by the loop. Windows already visible are not brought forward.
void TWResultsWindowsCollectionController::unhideWithWindowLevel(int level)
{
    if (m_model->resultsWindows().isEmpty())
        createResultsWindow(nullptr);
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows())) {
        if (isShown(controller))
            continue;
        orderFront(controller->window());
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification), this);
    }
    // Has to follow the showing, since setWindowLevels passes over hidden results windows.
    setWindowLevels(level);
}

// Hiding is not closing: no close event is sent, so nothing is released and the windows can be
// shown again as they were.
void TWResultsWindowsCollectionController::hideAllResultsWindows()
{
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows()))
        if (isShown(controller))
            controller->window()->hide();
}

void TWResultsWindowsCollectionController::hideAllTargetGradingWindows()
{
    for (TWTargetGradingWindowController *controller : std::as_const(m_model->targetGradingWindows()))
        if (controller->window())
            controller->window()->hide();
}

// Unlike unhideWithWindowLevel it creates nothing. A results window in grading mode stays hidden,
// because its grading window comes back in its place.
void TWResultsWindowsCollectionController::unhideAfterReconnectWithWindowLevel(int level)
{
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows()))
        if (!isShown(controller) && !controller->model()->isTargetGradingModeEnabled())
            orderFront(controller->window());
    for (TWTargetGradingWindowController *controller : std::as_const(m_model->targetGradingWindows()))
        if (controller->window()) {
            controller->window()->show();
            controller->window()->raise();
        }
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification), this);
    setWindowLevels(level);
}

// Grading windows get the level even while hidden, results windows only when visible.
void TWResultsWindowsCollectionController::setWindowLevels(int level)
{
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows()))
        if (isShown(controller))
            WindowLevels::current().setWindowLevel(controller->window(), level);
    for (TWTargetGradingWindowController *controller : std::as_const(m_model->targetGradingWindows()))
        if (controller->window())
            WindowLevels::current().setWindowLevel(controller->window(), level);
}

// Raises without activating, so the keyboard focus stays where it is.
void TWResultsWindowsCollectionController::orderAllWindowsFrontRegardless()
{
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows()))
        if (QWidget *window = controller->window())
            window->raise();
}

// The highlight and select commands name no window, so they act when there is exactly one; with
// two or more this gives null and they do nothing.
TWResultsWindowController *TWResultsWindowsCollectionController::soleResultsWindow() const
{
    const auto &windows = m_model->resultsWindows();
    return windows.size() == 1 ? windows.first() : nullptr;
}

// The windows take session news from their collection, among few other senders, so this object has
// to be the sender.
void TWResultsWindowsCollectionController::postToAll(const char *name, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
}

void TWResultsWindowsCollectionController::highlightRightAnswer()
{
    highlightAnswer(kMoveHighlightRightForGraphViewNotification, kMoveHighlightRightForTableViewNotification);
}

void TWResultsWindowsCollectionController::highlightLeftAnswer()
{
    highlightAnswer(kMoveHighlightLeftForGraphViewNotification, kMoveHighlightLeftForTableViewNotification);
}

// Multiple choice is moved in the graph, short and numeric answers in the table. For other types,
// or without a question, the window still becomes the key window but nothing moves.
void TWResultsWindowsCollectionController::highlightAnswer(const char *graphMove, const char *tableMove)
{
    TWResultsWindowController *controller = soleResultsWindow();
    if (!controller)
        return;
    controller->makeWindowKey();
    const KeloQuestionV5Ptr question = controller->model()->selectedQuestion();
    const uint16_t type = question ? question->questionType() : 0;
    if (type == kQuestionTypeMulti)
        postToAll(graphMove);
    else if (type == kQuestionTypeShort || type == kQuestionTypeNumer)
        postToAll(tableMove);
}

void TWResultsWindowsCollectionController::selectAnswer()
{
    TWResultsWindowController *controller = soleResultsWindow();
    if (!controller)
        return;
    const KeloQuestionV5Ptr question = controller->model()->selectedQuestion();
    const uint16_t type = question ? question->questionType() : 0;
    if (type == kQuestionTypeMulti) {
        const TWGraphView *graph = controller->multipleChoiceResultsViewController()->graphView();
        const int hover = graph->hoverIndex();
        // The hover index may be negative or left over from a longer set of labels; with four
        // labels, 0 to 3 pass.
        if (hover < 0 || hover >= graph->labels().size())
            return;
        // The response is sent in lower case: a label "B" goes out as "b".
        postToAll(kToggleCorrectResponseNotification,
            { { QString::fromLatin1(kQuestionIndexKey),
                  qlonglong(controller->model()->selectedQuestionIndex()) },
                { QString::fromLatin1(kResponseKey), graph->labels()[hover].toLower() } });
    } else if (type == kQuestionTypeShort || type == kQuestionTypeNumer) {
        TWGeneralAnswerResultsViewController *table = controller->generalAnswerResultsViewController();
        // A negative row means no selection. The table is called directly, with no notification.
        if (const int row = table->selectedRow(); row >= 0)
            table->checkmarkPressed(row);
    }
}

// Switching on hides the sending results window and opens a grading window for the question;
// switching off closes that grading window and brings the results window back. A notification
// lacking either key, or sent by a window of another collection, changes nothing.
void TWResultsWindowsCollectionController::isTargetGradingModeEnabled(const Notification &notification)
{
    const QString enabledKey = QString::fromLatin1(kIsEnabledKey);
    const QString questionKey = QString::fromLatin1(kGradedQuestionKey);
    if (!notification.userInfo.contains(enabledKey) || !notification.userInfo.contains(questionKey))
        return;
    const bool enabled = notification.userInfo.value(enabledKey).toBool();
    const KeloQuestionV5Ptr question = notification.userInfo.value(questionKey).value<KeloQuestionV5Ptr>();
    const QList<TWResultsWindowController *> windows = m_model->resultsWindows();
    for (TWResultsWindowController *controller : windows) {
        if (controller != notification.object)
            continue;
        if (enabled) {
            if (isShown(controller)) {
                controller->model()->setIsTargetGradingModeEnabled(true);
                controller->window()->hide();
            }
            // The model is filled and the picture and screen are handed over before showWindow, so
            // the window comes up with its question in place.
            auto *grading = new TWTargetGradingWindowController(this);
            TWTargetGradingViewModel *model = grading->model();
            model->setParentController(controller);
            model->setCurrentQuestionForTargetGrading(question);
            model->setPollingSessionModel(m_model->pollingSessionModel());
            model->setRestApi(m_restApi);
            grading->setPicture(controller->targetResultsViewController()->model()->image());
            if (controller->window())
                grading->setTargetGradingParentScreen(controller->window()->screen());
            grading->showWindow();
            WindowLevels::current().setWindowLevel(grading->window(), sessionWindowLevel());
            orderFront(grading->window());
            m_model->targetGradingWindows().append(grading);
            return;
        }
        QList<TWTargetGradingWindowController *> &grading = m_model->targetGradingWindows();
        for (TWTargetGradingWindowController *open : std::as_const(grading)) {
            // Several questions can be in grading at once, so the window is found by its question.
            if (open->model()->currentQuestionForTargetGrading() != question)
                continue;
            open->cleanup();
            if (open->window())
                open->window()->close();
            grading.removeOne(open);
            open->deleteLater();
            // The list has just changed under the loop, so the iteration must not go on.
            break;
        }
        if (!isShown(controller)) {
            controller->model()->setIsTargetGradingModeEnabled(false);
            orderFront(controller->window());
            WindowLevels::current().setWindowLevel(controller->window(), sessionWindowLevel());
        }
        // The results window may have been hidden while grades changed, so its bindings and its
        // strip selection are refreshed once it is back.
        postToAll(kUpdateResultsViewModelPropertyBindingsNotification);
        postToAll(kUpdateQuestionImagesCollectionViewSelectionNotification);
    }
}

// With question 2 deleted, a window at 4 goes to 3, one at 2 goes to 1 and one at 1 stays. A
// window at 0 whose question is deleted stays at 0, since there is none before it.
void TWResultsWindowsCollectionController::onQuestionDeleted(const Notification &notification)
{
    const QString key = QString::fromLatin1(kIndexKey);
    if (!notification.userInfo.contains(key))
        return;
    const qint64 deleted = notification.userInfo.value(key).toLongLong();
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows())) {
        TWResultsViewModel *model = controller->model();
        const qint64 index = model->selectedQuestionIndex();
        // Windows after the deleted question keep showing theirs, which moved one place up; a window
        // that showed the deleted one shows the one before it.
        if (index == deleted)
            model->setSelectedQuestionIndex(deleted < 1 ? 0 : deleted - 1);
        else if (index > deleted)
            model->setSelectedQuestionIndex(index - 1);
    }
}

void TWResultsWindowsCollectionController::resultsWindowControlsShouldBeEnabled(
    const Notification &notification)
{
    const QString key = QString::fromLatin1(kEnabledKey);
    if (!notification.userInfo.contains(key))
        return;
    const bool enabled = notification.userInfo.value(key).toBool();
    // Enabled controls mean a hidden overlay, so the value passes through without being inverted.
    for (TWResultsWindowController *controller : std::as_const(m_model->resultsWindows()))
        controller->model()->setIsBlockingOverlayHidden(enabled);
}

// The settings window is made on demand by the factory and lives until it closes. A request while
// it is visible is ignored, so a second modal run is not started on it.
void TWResultsWindowsCollectionController::showSessionSettingsWindow()
{
    std::unique_ptr<TWSessionSettingsWindow> &slot = m_model->sessionSettingsControllerSlot();
    if (!slot) {
        if (!m_sessionSettingsWindowFactory)
            return;
        slot = m_sessionSettingsWindowFactory();
        if (!slot)
            return;
        connect(slot.get(), &TWSessionSettingsWindow::isSettingsUpdatedChanged, this,
            &TWResultsWindowsCollectionController::sessionSettingsUpdated);
        connect(slot.get(), &TWSessionSettingsWindow::windowWillClose, this,
            &TWResultsWindowsCollectionController::sessionSettingsWindowWillClose);
    }
    if (slot->isWindowVisible())
        return;
    const TWResultsSessionSourcePtr session = m_model->pollingSessionModel();
    const PastSessionV3Ptr past = session ? session->pastSession() : nullptr;
    // The fields are filled in at each showing, before the modal run, because that run holds this
    // function until the window is done.
    slot->setIsOverwritePrompt(session && session->isAnyQuestionGraded());
    slot->setScoringSettings(KeloScoreSettings::scoreSettingsFromScoreSettings(
        session ? session->scoreSettings() : KeloScoreSettings::scoreSettings()));
    slot->setSessionId(past && past->identifier() ? past->identifier()->description() : QString());
    slot->setIsWindowVisible(true);
    // Must stay last: by the time the modal run returns, the close handler may have emptied the
    // slot, and using it would dereference null.
    m_runModal(slot->window());
}

// The signal tells of a change in either direction; a flag that went back to false is ignored. The
// new settings are stored before the history is loaded again, and closing then leads to
// sessionSettingsWindowWillClose.
void TWResultsWindowsCollectionController::sessionSettingsUpdated()
{
    TWSessionSettingsWindow *settings = m_model->sessionSettingsController();
    if (!settings || !settings->isSettingsUpdated())
        return;
    if (const TWResultsSessionSourcePtr session = m_model->pollingSessionModel()) {
        session->setScoreSettings(settings->scoringSettings());
        session->loadQuestionHistory();
    }
    if (settings->window())
        settings->window()->close();
}

// Ends the modal run and gives the window up, so the next request builds a new one. The disconnect
// comes early so that the remaining steps cannot call back into this object.
void TWResultsWindowsCollectionController::sessionSettingsWindowWillClose()
{
    std::unique_ptr<TWSessionSettingsWindow> &slot = m_model->sessionSettingsControllerSlot();
    if (!slot)
        return;
    slot->setIsWindowVisible(false);
    disconnect(slot.get(), nullptr, this, nullptr);
    slot->saveFrame();
    ModalSession::stopModal();
    slot->clearReferences();
    // It is inside its own close signal now.
    slot.release()->deleteLater();
}
