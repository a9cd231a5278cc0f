/*
 * Runs the floating toolbar of a live quizzing session and acts as the delegate of its socket.
 * Clicks set flags on a shared model whose signals drive the windows, while pushed events change
 * the participants that model holds. The first Open loads the session; later ones bring back what
 * Reconnecting hid and reload what was missed. Ending goes from closeButton through typed text,
 * feedback and the station's answers to the end request, and the socket's Closed state then closes
 * the panel. cleanup runs once, so late callbacks check their pointers and flags first.
 */
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"

#include "quizzing/QuizzingLog.h"
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/settings/TWQuizzingSessionSettingsWindowController.h"
#include "quizzing/toolbar/QuizzingImages.h"
#include "quizzing/toolbar/TWStartQuizWindowController.h"

#include "frame/UnknownOutcome.h"
#include "live/QuitSessionEnd.h"
#include "live/reconnect/TWReconnectSessionWindowController.h"
#include "live/station/KeptStationVotes.h"
#include "live/station/StationVotes.h"
#include "live/station/StationVotesWatch.h"

#include "frame/ApplicationNotifications.h"
#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicSocketErrorPayload.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomWindowFrameView.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWLabel.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowFrameMemory.h"
#include "widgets/TWWindowPlacement.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "gateway/GatewayPort.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloParticipantInfoListV2.h"
#include "records/KeloParticipantInfoV2.h"
#include "records/ParticipantJoinEvent.h"
#include "service/CredentialsService.h"
#include "service/RestResult.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kButtonSize = 36;
constexpr int kGap = 6;
constexpr QSize kNetworkIconSize(24, 8);
constexpr double kOverlayAlpha = 0.7;

QString localized(const char *text)
{
    return QCoreApplication::translate("TWQuizzingSessionWindowController", text);
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The buttons of both content views, by object name, with their picture.
struct ButtonSpec {
    // Joined to a prefix to make the object name: QuizButton becomes expandedQuizButton in one
    // view and collapsedQuizButton in the other.
    const char *name;
    QuizzingImages::Glyph glyph;
    const char *toolTip;
};

// The order here is the order on the toolbar. The names are repeated in buildPanel and in the
// calls of setButtonsState, and a lookup that finds no button is passed over silently, so a
// renamed entry would lose its action and its state.
constexpr ButtonSpec kToggleButtons[] = {
    { "QuizButton", QuizzingImages::Quiz, "Start or end the quiz" },
    { "AnswerAndResultsButton", QuizzingImages::AnswersAndResults, "Answers & Results" },
    { "ParticipantsButton", QuizzingImages::Participants, "Participants" },
    { "SettingsButton", QuizzingImages::Settings, "Course settings" },
};

// Compares without regard to case, because the records hold lower-case ids while a pushed id may
// be written otherwise. Null entries are skipped, and null means that nobody matched.
TWQuizzingSessionAttendeeAdapterPtr firstWithId(const QuizParticipantList &list, const QString &userId)
{
    for (const TWQuizzingSessionAttendeeAdapterPtr &participant : list)
        if (participant && participant->userId().compare(userId, Qt::CaseInsensitive) == 0)
            return participant;
    return nullptr;
}

// Reads the submitted flag and the name from the record as they are now, so callers change those
// first. The count is passed separately because a submitted quiz shows the number of questions
// instead of the answers counted.
JsonDictPtr progressInfo(const TWQuizzingSessionAttendeeAdapterPtr &participant, int64_t answerCount)
{
    return JsonDict::create({ { key(kProgressSubmittedKey), participant->isQuizSubmitted() },
        { key(kProgressAnswerCountKey), answerCount }, { key(kProgressNameKey), participant->name() } });
}

} // namespace

// The order matters. The socket's service is made before the model that takes it, the model before
// the two window controllers, and those before buildPanel, which connects to them. createObservers
// comes last: Qt runs slots in the order they were connected, so the windows' controllers react to
// the model before this one does.
TWQuizzingSessionWindowController::TWQuizzingSessionWindowController(
    const QuizzingSessionWindowArguments &arguments, TWDependencyResolver &resolver,
    const QuizzingAnswersAndResultsWindowFactory &answersAndResultsFactory, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
    m_courseId = arguments.course ? arguments.course->identifier() : QString();
    const VantryID courseId = VantryID::identifierFromString(m_courseId).value_or(VantryID());
    const VantryID sessionId = arguments.sessionId.value_or(VantryID());
    m_socket = resolver.createQuizzingSessionSocketWithCourseId(courseId, sessionId);
    // Without a socket the controller is still built, with no service behind it; initialize()
    // reports the failure and endSession() returns at once.
    if (m_socket) {
        m_socket->setDelegate(this);
        m_socketApi = resolver.createFacilitatorSocketApiServiceFromSocket(m_socket);
    }
    m_model = new TWQuizzingSessionModel(arguments.quiz, arguments.course, arguments.courseDictionary,
        arguments.userSettings, sessionId, m_socketApi, resolver, this);
    m_startQuizController = std::make_unique<TWStartQuizWindowController>(m_socketApi, m_model);
    // A factory passed in replaces the answers window. The default one is given the settings
    // sheet's factory, since that window is the one that opens the sheet.
    const QuizzingAnswersAndResultsWindowFactory factory = answersAndResultsFactory
        ? answersAndResultsFactory
        : TWQuizzingAnswersAndResultsWindowController::factory(
            TWQuizzingSessionSettingsWindowController::factory());
    m_answersAndResultsController = factory(m_model);
    m_networkImages = QuizzingImages::networkActivityAnimationImageArray(kNetworkIconSize);
    connect(&m_stationVotes, &StationVotesWatch::waitingChanged, this, [this](bool waiting) {
        if (waiting)
            qCWarning(lcKeloQuizzing, "The base station's answers are waiting for the service");
        else
            qCInfo(lcKeloQuizzing, "The base station's answers reached the service");
        updateNetworkIcon();
    });
    m_stationVotes.start();
    // One shot for each Error state, not a repeating timer: a failed attempt comes back through
    // socketDidChangeState, which decides whether to start it again. The panel is checked when it
    // fires, so nothing is reopened after the outage has been dealt with.
    m_reconnectRetry.setSingleShot(true);
    connect(&m_reconnectRetry, &QTimer::timeout, this, [this] {
        if (m_socket && !m_isCleanedUp && m_reconnectingWindow)
            m_socket->connect();
    });
    buildPanel();
    createObservers();
    qCInfo(lcKeloQuizzing, "Quizzing session %s of course %s made", qUtf8Printable(sessionId.description()),
        qUtf8Printable(m_courseId));
}

TWQuizzingSessionWindowController::~TWQuizzingSessionWindowController()
{
    // cleanup leaves the panel itself standing, so it is deleted here; the guarded pointer is null
    // if it has gone already.
    cleanup();
    delete m_panel.data();
}

QWidget *TWQuizzingSessionWindowController::window() const
{
    return m_panel;
}

// ---- Building ----

QWidget *TWQuizzingSessionWindowController::buildContentView(bool collapsed)
{
    auto *view = new QWidget(m_panel);
    view->setObjectName(collapsed ? u"collapsedView"_s : u"expandedView"_s);
    const QString prefix = collapsed ? u"collapsed"_s : u"expanded"_s;
    int x = kGap;
    int y = kGap;
    // Puts a widget at the cursor and moves the cursor past it and one gap, to the right in the
    // row and downwards in the column.
    const auto place = [&](QWidget *widget, int width, int height) {
        widget->setGeometry(x, y, width, height);
        if (collapsed)
            y += height + kGap;
        else
            x += width + kGap;
    };
    for (const ButtonSpec &spec : kToggleButtons) {
        auto *button = new TWToolbarButtons(view);
        button->setObjectName(prefix + QString::fromLatin1(spec.name));
        button->setToolTip(QString::fromLatin1(spec.toolTip));
        button->setImages(QuizzingImages::pixmap(spec.glyph, QSize(kButtonSize, kButtonSize)),
            QuizzingImages::pixmap(spec.glyph, QSize(kButtonSize, kButtonSize), true));
        place(button, kButtonSize, kButtonSize);
    }
    if (!collapsed) {
        m_participantsCountLabel = new TWLabel(u"0"_s, view);
        m_participantsCountLabel->setObjectName(u"participantsCountLabel"_s);
        m_participantsCountLabel->setAlignment(Qt::AlignCenter);
        place(m_participantsCountLabel, kButtonSize, kButtonSize);
    }
    auto *network = new TWLabel(view);
    network->setObjectName(prefix + u"NetworkActivityAnimationView"_s);
    place(network, kNetworkIconSize.width(), collapsed ? kNetworkIconSize.height() : kButtonSize);
    // Both views' icons are kept, so updateNetworkIcon also paints the hidden one and a switch of
    // views shows the current frame.
    m_networkActivityViews.append(network);
    auto *sizeButton = new TWToolbarButtons(view);
    const QuizzingImages::Glyph sizeGlyph = collapsed ? QuizzingImages::Expand : QuizzingImages::Collapse;
    sizeButton->setObjectName(collapsed ? u"expandButton"_s : u"collapseButton"_s);
    sizeButton->setImages(QuizzingImages::pixmap(sizeGlyph, QSize(20, kButtonSize)),
        QuizzingImages::pixmap(sizeGlyph, QSize(20, kButtonSize), true));
    place(sizeButton, 20, collapsed ? 20 : kButtonSize);
    if (!collapsed) {
        auto *close = new TWToolbarButtons(view);
        close->setObjectName(u"closeButton"_s);
        close->setImages(QuizzingImages::pixmap(QuizzingImages::Close, QSize(20, 20)),
            QuizzingImages::pixmap(QuizzingImages::Close, QSize(20, 20), true));
        close->setAction([this](TWToolbarButtons *) { closeButton(); }, this);
        place(close, 20, 20);
    }
    // The cursor already stands one gap past the last widget, which gives the margin at the end.
    // Expanded, it runs from 6 over five places of 42, one of 30 and two of 26 to 298, so the view
    // is 298 by 48. Collapsed, it reaches 214, so the view is 48 by 214.
    view->resize(collapsed ? kButtonSize + 2 * kGap : x, collapsed ? y : kButtonSize + 2 * kGap);
    return view;
}

// Makes the window, then both views in it, then the actions, which are looked up by object name
// and therefore need the views. The quiz and answers controllers must exist by now.
void TWQuizzingSessionWindowController::buildPanel()
{
    // The size here is provisional; the panel is fixed to the expanded view's size once that has
    // been laid out.
    m_panel = new TWCustomWindowFrameView(QRect(0, 0, 100, 48));
    // The presentation in front keeps the focus when the toolbar shows; a click gives it to the toolbar.
    m_panel->setWindowFlags(
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setObjectName(u"TWQuizzingSessionWindow"_s);
    TWFocusOnClick::install(m_panel);
    ApplicationMenu::attachTo(m_panel);
    m_panel->setBIsResizable(false);
    m_panel->setAutoFillBackground(true);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, TWColor::masterToolbarBackground());
    m_panel->setPalette(palette);
    m_expandedView = buildContentView(false);
    m_collapsedView = buildContentView(true);
    // One action serves the button of the same name in both views, so a click does the same thing
    // expanded or collapsed.
    const std::pair<const char *, void (TWQuizzingSessionWindowController::*)()> actions[] = {
        { "QuizButton", &TWQuizzingSessionWindowController::quizzingToggle },
        { "AnswerAndResultsButton", &TWQuizzingSessionWindowController::answerAndResultsToggle },
        { "ParticipantsButton", &TWQuizzingSessionWindowController::participantsToggle },
        { "SettingsButton", &TWQuizzingSessionWindowController::settingsToggle },
    };
    for (const auto &[name, action] : actions)
        for (const char *prefix : { "expanded", "collapsed" })
            if (TWToolbarButtons *b = button(QString::fromLatin1(prefix) + QString::fromLatin1(name)))
                b->setAction([this, action](TWToolbarButtons *) { (this->*action)(); }, this);
    for (const char *prefix : { "expanded" })
        for (const char *name : { "QuizButton", "AnswerAndResultsButton", "ParticipantsButton" })
            if (TWToolbarButtons *b = button(QString::fromLatin1(prefix) + QString::fromLatin1(name))) {
                QFont font = b->font();
                font.setBold(true);
                font.setPointSize(10);
                b->setTitleFont(font);
            }
    if (TWToolbarButtons *b = button(u"collapseButton"_s))
        b->setAction([this](TWToolbarButtons *) { collapse(); }, this);
    if (TWToolbarButtons *b = button(u"expandButton"_s))
        b->setAction([this](TWToolbarButtons *) { expand(); }, this);
    // Both views lie at the same corner of the panel and one of them is hidden; showContent swaps
    // them and resizes the panel to fit.
    m_collapsedView->hide();
    m_expandedView->move(0, 0);
    m_collapsedView->move(0, 0);
    m_panel->setFixedSize(m_expandedView->size());
    WindowLevels::current().setWindowLevel(m_panel, kStatusWindowLevel);
    if (QWidget *w = m_startQuizController->window())
        w->installEventFilter(this);
    // Closing the quiz window releases its button in both views and saves its frame under the
    // controller, the same key updateWindowFrameOrigins uses to place it again.
    connect(m_startQuizController.get(), &TWStartQuizWindowController::windowWillClose, this, [this] {
        setButtonsState("QuizButton", false);
        TWWindowFrameMemory::saveFrame(m_startQuizController.get(), m_startQuizController->window());
    });
    m_answersAndResultsController->setWindowWillCloseHandler(
        [this] { setButtonsState("AnswerAndResultsButton", false); });
}

// Searches the panel's children, hidden view included. It gives null for an unknown name or once
// the panel has gone, so callers test the result.
TWToolbarButtons *TWQuizzingSessionWindowController::button(const QString &objectName) const
{
    return m_panel ? m_panel->findChild<TWToolbarButtons *>(objectName) : nullptr;
}

// Sets the button in both views, or a switch between them would show the old state.
void TWQuizzingSessionWindowController::setButtonsState(const char *name, bool on)
{
    for (const char *prefix : { "expanded", "collapsed" })
        if (TWToolbarButtons *b = button(QString::fromLatin1(prefix) + QString::fromLatin1(name)))
            b->setState(on ? 1 : 0);
}

// Editing needs two permissions from the model, and a missing model counts as a refusal. It runs
// again at each displayChanged, so a change of either flag must come with that signal to be seen.
void TWQuizzingSessionWindowController::updateCourseSettingsButtons()
{
    const bool enabled = m_model && m_model->isQuizzingEditCourseSettingsEnabled()
        && m_model->isSessionSettingsButtonEnabled();
    for (const char *prefix : { "expanded", "collapsed" })
        if (TWToolbarButtons *b = button(QString::fromLatin1(prefix) + u"SettingsButton"_s))
            b->setEnabled(enabled);
}

void TWQuizzingSessionWindowController::createObservers()
{
    // The notification observers are registered under this controller, and cleanup removes them
    // together with one call.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The model's news of the session start and failure travel on as this window's, which the dashboard
    // follows.
    center.addObserver(this, key(kQuizzingSessionStartedNotification), m_model, [this](const Notification &) {
        // Posted again under the same name but with this controller as the sender. The observer is
        // registered for the model as the sender, so the repeated notification does not come back
        // to it.
        NotificationCenter::defaultCenter().post(key(kQuizzingSessionStartedNotification), this);
    });
    center.addObserver(
        this, key(kQuizzingSessionErrorNotification), m_model, [this](const Notification &notification) {
            // The session never loaded: a station session started meanwhile must not outlive it.
            stopStartedGatewaySession();
            NotificationCenter::defaultCenter().post(
                key(kQuizzingSessionErrorNotification), this, notification.userInfo);
        });
    center.addObserver(
        this, key(kWindowLevelsShouldChangeNotification), nullptr, [this](const Notification &notification) {
            // Taken from whoever posts it. A notification without a level is ignored; a given one
            // goes to the model, whose windowLevelChanged then sets it on the session's windows.
            const QVariant level = notification.userInfo.value(key(kWindowLevelKey));
            if (level.isValid() && !level.isNull() && m_model)
                m_model->setWindowLevel(level.toInt());
        });
    connect(m_model, &TWQuizzingSessionModel::networkIconFrameCountChanged, this,
        &TWQuizzingSessionWindowController::updateNetworkIcon);
    connect(m_model, &TWQuizzingSessionModel::windowLevelChanged, this,
        &TWQuizzingSessionWindowController::updateWindowLevels);
    // After the windows' own controllers have shown them.
    connect(m_model, &TWQuizzingSessionModel::isStartQuizWindowVisibleChanged, this,
        &TWQuizzingSessionWindowController::keepInSightOnceShown);
    connect(m_model, &TWQuizzingSessionModel::isAnswersAndResultsWindowVisibleChanged, this,
        &TWQuizzingSessionWindowController::keepInSightOnceShown);
    connect(m_model, &TWQuizzingSessionModel::displayChanged, this,
        &TWQuizzingSessionWindowController::updateCourseSettingsButtons);
    // No displayChanged has come yet, so the buttons get their first state here.
    updateCourseSettingsButtons();
    connect(m_model, &TWQuizzingSessionModel::participantsChanged, this, [this] {
        if (m_participantsCountLabel && m_model)
            m_participantsCountLabel->setText(QString::number(m_model->currentParticipantCount()));
    });
    // The model's flag decides whether the toolbar is seen. Code that wants to show or hide it
    // sets the flag, as hideWindows and displayWindows do, rather than the panel, or the two would
    // disagree.
    connect(
        m_model, &TWQuizzingSessionModel::isQuizzingSessionWindowVisibleChanged, this, [this](bool visible) {
            if (!m_panel)
                return;
            if (visible) {
                m_panel->show();
                m_panel->raise();
                keepInSightOnceShown();
            } else {
                m_panel->hide();
            }
        });
}

// ---- QuizzingSessionWindow ----

void TWQuizzingSessionWindowController::initialize()
{
    // A missing socket is reported as an ordinary failure to connect, so whoever listens needs to
    // handle one kind of error.
    if (!m_socket) {
        qCWarning(lcKeloQuizzing, "No session socket: the quizzing session cannot start");
        postError(kCouldNotEstablishConnectionError);
        return;
    }
    // The outcome arrives at socketDidChangeState, not here. The roster is asked for at the same
    // time, and either may come first.
    m_socket->connect();
    // Students who join before the roster is in show their announced names until then.
    m_attendeeNames.loadRoster(
        m_resolver.getFacilitatorCredentialedRestApiService(), m_courseId, this, [this] {
            if (!m_isCleanedUp)
                nameParticipantsFromRoster();
        });
}

// Takes the attendees window the toolbar works with, or null for none. It is not owned: cleanup
// removes the filter and lets the pointer go without deleting the window. If attendance is already
// running in a visible window, the button and the model's flag are set to match, so that the next
// click hides it.
void TWQuizzingSessionWindowController::updateAttendeesWindowController(LiveAttendeesWindow *attendeesWindow)
{
    m_attendeesWindowController = attendeesWindow;
    if (attendeesWindow == nullptr || !m_model)
        return;
    if (QWidget *window = attendeesWindow->window())
        window->installEventFilter(this);
    attendeesWindow->updateQuizzingSessionModel(m_model->attendeesSession());
    if (attendeesWindow->getIsAttendanceSessionActive() && attendeesWindow->getIsWindowVisible()) {
        m_model->setIsParticipantsWindowVisible(true);
        setButtonsState("ParticipantsButton", true);
    }
}

void TWQuizzingSessionWindowController::updateIsQuizzingSessionWindowVisible(bool visible)
{
    if (m_model)
        m_model->setIsQuizzingSessionWindowVisible(visible);
}

// Moves the windows to their remembered frames, worked out from the toolbar's position, so the
// toolbar has to be in place first. Call it before cleanup, as the quiz window's controller is
// expected to exist.
void TWQuizzingSessionWindowController::updateWindowFrameOrigins()
{
    const auto moveTo = [this](const QObject *controller, QWidget *window) {
        if (window != nullptr)
            window->move(TWWindowFrameMemory::frameBasedFromParent(controller, window, m_panel).topLeft());
    };
    moveTo(m_startQuizController.get(), m_startQuizController->window());
    if (m_answersAndResultsController)
        moveTo(dynamic_cast<QObject *>(m_answersAndResultsController.get()),
            m_answersAndResultsController->window());
    // An attendees window already on the screen stays where it is. Its frame is looked up by the
    // panel, not by a controller of its own.
    if (m_attendeesWindowController && !m_attendeesWindowController->getIsWindowVisible())
        moveTo(m_panel, m_attendeesWindowController->window());
    keepInSightOfReadingWindows();
}

// Every window of the session opens centred at first, over the others. The toolbar and the quiz window (its
// End Quiz) are what the instructor works with while reading the answers or the attendees: they move beside
// the windows to read, and the quiz window off the toolbar; the window the instructor opened stays put.
void TWQuizzingSessionWindowController::keepInSightOnceShown()
{
    // Runs at once for the windows whose frames are known, and again for a window when it is
    // exposed, because its final frame and its place in the stack are not settled before that.
    keepInSightOfReadingWindows();
    const QList<QWidget *> windows { m_panel.data(),
        m_startQuizController ? m_startQuizController->window() : nullptr,
        m_answersAndResultsController ? m_answersAndResultsController->window() : nullptr,
        m_attendeesWindowController ? m_attendeesWindowController->window() : nullptr };
    for (QWidget *window : windows) {
        // Those already on the screen were stacked and framed when they came: nothing to wait for.
        if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr
            || window->windowHandle()->isExposed())
            continue;
        TWWindowPlacement::whenExposed(window, this, [this] {
            // Exposure may come much later, after the session has ended or the toolbar has been
            // hidden.
            if (m_isCleanedUp || !m_panel || !m_panel->isVisible())
                return;
            keepInSightOfReadingWindows();
            m_panel->raise();
        });
    }
}

// Collects the frames of the visible answers and attendees windows, then moves the toolbar and
// after it the quiz window, each of them only if it is covered. Windows being read are not moved.
// A hidden toolbar ends it at once, so the quiz window is not moved then either.
void TWQuizzingSessionWindowController::keepInSightOfReadingWindows()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    QList<QRect> reading;
    for (QWidget *window :
        { m_answersAndResultsController ? m_answersAndResultsController->window() : nullptr,
            m_attendeesWindowController ? m_attendeesWindowController->window() : nullptr })
        if (window != nullptr && window->isVisible())
            reading.append(TWWindowPlacement::frameOf(window));
    // Touching edges do not count as covered: a toolbar at (0, 0) and 298 wide takes columns 0 to
    // 297, so a window starting at 298 leaves it alone, while one starting at 297 makes it move.
    const auto covered = [](const QRect &frame, const QList<QRect> &others) {
        return std::any_of(
            others.begin(), others.end(), [&frame](const QRect &other) { return frame.intersects(other); });
    };
    const QRect available = TWWindowPlacement::availableAreaOf(m_panel);
    if (covered(TWWindowPlacement::frameOf(m_panel), reading))
        m_panel->move(TWWindowPlacement::frameClearOf(TWWindowPlacement::frameOf(m_panel), reading, available)
                          .topLeft());
    QWidget *quiz = m_startQuizController ? m_startQuizController->window() : nullptr;
    if (quiz == nullptr || !quiz->isVisible())
        return;
    // The toolbar joins the obstacles after it has moved, so the quiz window is checked against
    // the place where the toolbar now stands.
    reading.append(TWWindowPlacement::frameOf(m_panel));
    if (covered(TWWindowPlacement::frameOf(quiz), reading))
        quiz->move(
            TWWindowPlacement::frameClearOf(TWWindowPlacement::frameOf(quiz), reading, available).topLeft());
}

// After cleanup there is no model, and the answer is false.
bool TWQuizzingSessionWindowController::getIsReconnecting() const
{
    return m_model && m_model->isReconnecting();
}

bool TWQuizzingSessionWindowController::getReconnectFailed() const
{
    return m_model && m_model->isReconnectFailed();
}

void TWQuizzingSessionWindowController::cleanup()
{
    if (m_isCleanedUp)
        return;
    // Set before anything is closed, so that a handler set off by the steps below finds the
    // session over. It also makes a second call, such as the destructor's, do nothing.
    m_isCleanedUp = true;
    m_reconnectRetry.stop();
    m_stationVotes.stop();
    // The window controllers work on the model, so they are cleaned up and destroyed while it
    // still exists.
    if (m_startQuizController) {
        m_startQuizController->cleanup();
        m_startQuizController.reset();
    }
    if (m_answersAndResultsController) {
        m_answersAndResultsController->cleanup();
        m_answersAndResultsController.reset();
    }
    // This window outlives the quizzing session: it loses the event filter and its quizzing state
    // but is not closed here.
    if (m_attendeesWindowController) {
        if (QWidget *window = m_attendeesWindowController->window())
            window->removeEventFilter(this);
        m_attendeesWindowController->cleanupQuizzingSessionState();
        m_attendeesWindowController = nullptr;
    }
    // A course settings window left up would save into a session that is over.
    m_courseSettings.drop();
    NotificationCenter::defaultCenter().removeObserver(this);
    // A panel left up would outlive its session and answer for it.
    closeReconnectPanel();
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    stopStartedGatewaySession();
    if (m_model) {
        // Disconnected first, so that changes made by the model's own cleanup do not reach this
        // half-dismantled controller. deleteLater keeps the object valid until control is back in
        // the event loop, in case this call came from one of its signals.
        m_model->disconnect(this);
        m_model->cleanup();
        m_model->deleteLater();
        m_model = nullptr;
    }
    if (m_socket) {
        // The delegate goes first, so the disconnect is not reported back here as a Closed state.
        m_socket->setDelegate(nullptr);
        m_socket->disconnect();
        m_socket.reset();
    }
}

// ---- Socket states ----

void TWQuizzingSessionWindowController::postError(const char *error)
{
    NotificationCenter::defaultCenter().post(
        key(kQuizzingSessionErrorNotification), this, { { key(kQuizzingSessionErrorKey), key(error) } });
}

void TWQuizzingSessionWindowController::socketDidChangeState(
    VantrySocketState newState, VantrySocketState oldState)
{
    // The model is used without further checks in the switch below, so a state that arrives after
    // cleanup has to stop here.
    if (m_isCleanedUp || !m_model)
        return;
    // Leaving NotStarted for anything but Connecting or Open means the first connection failed.
    // NotStarted to Error, for example, reports the failure here and returns, so the steps for a
    // lost session in the switch are not run.
    if (oldState == VantrySocketState::NotStarted && newState != VantrySocketState::Connecting
        && newState != VantrySocketState::Open) {
        postError(kCouldNotEstablishConnectionError);
        return;
    }
    switch (newState) {
    case VantrySocketState::NotStarted:
        m_model->setIsReconnecting(false);
        break;
    case VantrySocketState::Connecting:
        break;
    case VantrySocketState::Open:
        // The first Open starts the session. A later one ends an outage: the retry stops, the
        // panel goes, the windows return and the missed events are fetched.
        if (!m_hasConnectedOnce) {
            m_hasConnectedOnce = true;
            m_model->loadSessionInfo();
        } else {
            qCInfo(lcKeloQuizzing, "Quizzing session reconnect finished.");
            m_reconnectRetry.stop();
            m_model->setIsReconnecting(false);
            if (m_reconnectingWindow) {
                TWReconnectSessionWindowController *panel = m_reconnectingWindow.get();
                // Disconnected before the panel closes, so its closing cannot be taken for the
                // instructor's Cancel.
                panel->disconnect(this);
                panel->reconnectSuceeded();
                TWReconnectSessionWindowController::letGo(std::move(m_reconnectingWindow));
            }
            displayWindows();
            reloadAfterReconnect();
        }
        break;
    // The end of the road both for a disconnect asked for here after ending the session and for a
    // close from the other side: the station stops and the toolbar closes.
    case VantrySocketState::Closed:
        m_model->setIsReconnecting(false);
        cleanupGatewayQuizAndQuizzingSession();
        if (m_panel)
            m_panel->close();
        break;
    case VantrySocketState::Reconnecting:
        m_model->setIsReconnecting(true);
        // Once per outage: hiding the windows a second time would forget which were up.
        if (m_reconnectingWindow)
            break;
        qCInfo(lcKeloQuizzing, "Quizzing session reconnect started.");
        // Taken once per outage, because repeated Reconnecting states leave above. Failed retries
        // therefore do not extend the time allowed.
        m_droppedAt = std::chrono::steady_clock::now();
        showReconnectPanel();
        hideWindows();
        break;
    case VantrySocketState::Error:
        // A retry needs an earlier connection, a panel that is up and not cancelled, and an outage
        // younger than the patience. Were the patience 60 seconds, an error after 59 would try
        // again and one after exactly 60 would give up.
        if (m_hasConnectedOnce && m_reconnectingWindow && !m_reconnectingWindow->canceled()
            && std::chrono::steady_clock::now() - m_droppedAt < m_reconnectPatience) {
            // The socket tries once after a drop; the quiz, the station and the panel stay while it is
            // asked to open again.
            qCInfo(lcKeloQuizzing, "The quizzing session's socket did not open again; trying once more");
            m_reconnectRetry.start(m_reconnectRetryDelay);
            break;
        }
        // The panel would otherwise stay up after the session is gone, its Cancel reaching nobody.
        closeReconnectPanel();
        m_model->setIsReconnecting(false);
        // Given up after an outage: what the station took is kept for the service as when the instructor
        // leaves.
        if (m_hasConnectedOnce)
            keepWhatIsLeft();
        // After keepWhatIsLeft has handed the station's session over its flag is clear, and this
        // does nothing; it acts where the flag is still set.
        stopStartedGatewaySession();
        if (!m_hasConnectedOnce) {
            postError(kCouldNotEstablishConnectionError);
            break;
        }
        // The session goes with the news: its feedback goes out over REST first, or is let go by the
        // instructor when it cannot.
        m_model->sendTypedFeedback();
        // The callback may run after this controller has gone, which is why it holds a guarded
        // pointer and not this alone.
        m_model->finishFeedbackSaves([self = QPointer<TWQuizzingSessionWindowController>(this)] {
            if (self)
                self->postError(kLostSocketConnectionError);
        });
        break;
    }
}

void TWQuizzingSessionWindowController::showReconnectPanel()
{
    // At most one panel is held: an earlier one is let go before the new one is made.
    closeReconnectPanel();
    m_reconnectingWindow = std::make_unique<TWReconnectSessionWindowController>();
    TWReconnectSessionWindowController *panel = m_reconnectingWindow.get();
    if (QWidget *window = panel->window()) {
        // Fitted to its content first, since the position worked out next depends on the window's
        // size.
        window->adjustSize();
        window->move(TWWindowFrameMemory::frameBasedFromParent(panel, window, m_panel).topLeft());
        window->show();
        window->raise();
        window->activateWindow();
    }
    // Giving up with the station's answers still held loses them: the instructor is told first.
    panel->setCancelConfirmation([panel] {
        // The session coming back closes the question: there is nothing to leave then.
        return StationVotes::leaveWithHeldVotes(panel->cancelQuestion(),
            [](const Alert &alert) { return AlertPresenter::current().runModal(alert); });
    });
    // The panel announces its closing for whatever reason, and only a cancelled one ends the
    // session. The work is queued because cancelReconnect lets go of the panel, which must not
    // happen inside the panel's own signal.
    connect(panel, &TWReconnectSessionWindowController::panelWillClose, this, [this, panel] {
        if (panel->canceled())
            MainQueue::async(this, [this] { cancelReconnect(); });
    });
}

// Takes the panel down without treating that as a Cancel: its signals are cut off before the
// window is hidden. Without a panel it does nothing, so callers need not check.
void TWQuizzingSessionWindowController::closeReconnectPanel()
{
    if (!m_reconnectingWindow)
        return;
    m_reconnectingWindow->disconnect(this);
    if (QWidget *window = m_reconnectingWindow->window())
        window->hide();
    TWReconnectSessionWindowController::letGo(std::move(m_reconnectingWindow));
}

// Gives up the session at the instructor's wish. The station's answers are put aside first, then
// the socket closes, and the news goes out after the feedback has been saved or let go. It arrives
// through the queue, so the session may have ended since the click.
void TWQuizzingSessionWindowController::cancelReconnect()
{
    if (m_isCleanedUp || !m_model)
        return;
    qCInfo(lcKeloQuizzing, "Quizzing session reconnect canceled.");
    m_reconnectRetry.stop();
    if (m_reconnectingWindow)
        TWReconnectSessionWindowController::letGo(std::move(m_reconnectingWindow));
    // Has to come before the socket is disconnected and the station stopped, because it takes the
    // session's id from the one and hands over the answers of the other.
    keepWhatIsLeft();
    stopStartedGatewaySession();
    if (m_socket)
        m_socket->disconnect();
    m_model->setIsReconnecting(false);
    // Set together with clearing the reconnecting flag, so getReconnectFailed() already answers
    // true when the notification is received.
    m_model->setIsReconnectFailed(true);
    // The session's windows go with the news: the feedback typed, or whose save failed, goes out over REST
    // first, or is let go by the instructor when it cannot.
    m_model->sendTypedFeedback();
    m_model->finishFeedbackSaves([self = QPointer<TWQuizzingSessionWindowController>(this)] {
        if (self)
            NotificationCenter::defaultCenter().post(key(kQuizzingSessionReconnectDidFailNotification), self);
    });
}

// The user id may be passed by a caller that read it earlier; when it is empty, the user signed in
// now is taken.
void TWQuizzingSessionWindowController::keepWhatIsLeft(const QString &userId)
{
    // The answers the station took go on to the service, and the session (its quiz with it) ends there after
    // them: the station stops taking answers first, then its session ends keeping what is not through.
    // Whatever the station's plug state: a station pulled out leaves its answers with the gateway.
    if (m_isGatewaySessionStarted)
        GatewayPort::current().quizStop();
    if (!m_socket)
        return;
    // Passes on what is needed to finish without this controller: the user, the session, the
    // server and the course's name. Clearing the flag below keeps stopStartedGatewaySession from
    // stopping a station session that is now in other hands.
    KeptStationVotes::current().leave(KeptStationVotes::endingThrough(m_resolver),
        userId.isEmpty() ? KeptStationVotes::signedInUserId(m_resolver) : userId,
        m_socket->sessionId().description(), QString(), gatewayServerText(m_resolver.currentServerString()),
        m_isGatewaySessionStarted, m_model && m_model->course() ? m_model->course()->name() : QString());
    m_isGatewaySessionStarted = false;
}

// Notes which windows are up and closes them through their toggles, so the buttons change with
// them. With the quiz and participants windows open, the list holds those two names, and
// displayWindows later opens exactly those. A toggle flips the state, hence the check before each
// one.
void TWQuizzingSessionWindowController::hideWindows()
{
    QStringList hidden;
    if (m_model->isStartQuizWindowVisible()) {
        hidden.append(key(kHiddenStartQuizWindow));
        quizzingToggle();
    }
    if (m_model->isAnswersAndResultsWindowVisible()) {
        hidden.append(key(kHiddenAnswerAndResultsWindow));
        answerAndResultsToggle();
    }
    if (m_model->isParticipantsWindowVisible()) {
        hidden.append(key(kHiddenParticipantsWindow));
        participantsToggle();
    }
    m_model->setWindowsHiddenDuringReconnect(hidden);
    m_model->setIsQuizzingSessionWindowVisible(false);
}

// The counterpart of hideWindows. It relies on the noted windows still being hidden, since a
// toggle would close one that had been opened meanwhile. The toolbar comes back whatever the list
// holds.
void TWQuizzingSessionWindowController::displayWindows()
{
    const QStringList hidden = m_model->windowsHiddenDuringReconnect();
    if (hidden.contains(key(kHiddenStartQuizWindow)))
        quizzingToggle();
    if (hidden.contains(key(kHiddenAnswerAndResultsWindow)))
        answerAndResultsToggle();
    if (hidden.contains(key(kHiddenParticipantsWindow)))
        participantsToggle();
    m_model->setIsQuizzingSessionWindowVisible(true);
    m_model->setWindowLevel(kStatusWindowLevel);
}

// ---- Toggles ----

void TWQuizzingSessionWindowController::quizzingToggle()
{
    if (!m_model)
        return;
    const bool visible = !m_model->isStartQuizWindowVisible();
    m_model->setIsStartQuizWindowVisible(visible);
    setButtonsState("QuizButton", visible);
}

// Works like quizzingToggle, and also marks the window as opened from the live session and not
// from the session history.
void TWQuizzingSessionWindowController::answerAndResultsToggle()
{
    if (!m_model)
        return;
    const bool visible = !m_model->isAnswersAndResultsWindowVisible();
    m_model->setIsAnswersAndResultsWindowVisible(visible);
    m_model->setIsOpenedFromSessionHistory(false);
    setButtonsState("AnswerAndResultsButton", visible);
}

// The attendees window is driven directly, not through a flag of the model. Its state is read back
// after the request, so the button and the model show what really happened; without such a window
// both stay off.
void TWQuizzingSessionWindowController::participantsToggle()
{
    if (!m_model)
        return;
    bool visible = false;
    if (m_attendeesWindowController) {
        m_attendeesWindowController->updateIsWindowVisible(
            !m_attendeesWindowController->getIsWindowVisible());
        visible = m_attendeesWindowController->getIsWindowVisible();
        // A window attached or opened late may have missed a change of level, so it is given the
        // model's current one.
        if (visible && m_attendeesWindowController->window())
            WindowLevels::current().setWindowLevel(
                m_attendeesWindowController->window(), m_model->windowLevel());
    }
    m_model->setIsParticipantsWindowVisible(visible);
    setButtonsState("ParticipantsButton", visible);
    keepInSightOnceShown();
}

void TWQuizzingSessionWindowController::settingsToggle()
{
    // Settings opens a modal window and is no on/off switch, so its button is released at once,
    // even when nothing can be opened.
    setButtonsState("SettingsButton", false);
    if (!m_model || !m_courseSettings.canOpen())
        return;
    m_model->setIsSettingsWindowVisible(!m_model->isSettingsWindowVisible());
    // The session's windows may be covered while the course window is up.
    m_model->setWindowLevel(kNormalWindowLevel);
    // The course window may report a saved course after the session's model has gone; the guarded
    // pointer turns that into nothing.
    const QPointer<TWQuizzingSessionModel> model(m_model);
    QWidget *window = m_courseSettings.open(
        m_model->courseDictionary(),
        [model](const JsonDictPtr &course) {
            if (model)
                model->setCourseDictionary(course);
        },
        [this] { courseSettingsWindowWillClose(); });
    // No window means that no closing will be reported later, so the flag and the level changed
    // above are put back here.
    if (window == nullptr) {
        m_model->setIsSettingsWindowVisible(false);
        m_model->setWindowLevel(kStatusWindowLevel);
        return;
    }
    window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(window, window, m_panel));
    // The session's windows were put at the normal level above, so the status level places the
    // course window over them.
    WindowLevels::current().setWindowLevel(window, kStatusWindowLevel);
    ModalSession::showApplicationModal(window);
}

// Undoes what settingsToggle set when it opened the window. The model is checked because the
// window may close while the session is being taken down.
void TWQuizzingSessionWindowController::courseSettingsWindowWillClose()
{
    if (m_model) {
        m_model->setIsSettingsWindowVisible(false);
        m_model->setWindowLevel(kStatusWindowLevel);
    }
    // The course window had the keys (it is modal): they go back to the toolbar that opened it.
    TWFocusOnClick::takeFocus(m_panel);
}

// Gives the panel's new frame when it changes size. From 298 by 48 at x 1000 to 48 by 214, the
// left edge becomes 1000 - (48 - 298) = 1250, and the right side stays at 1298 both times.
QRect TWQuizzingSessionWindowController::frameKeepingTopRight(const QRect &oldFrame, const QSize &newSize)
{
    // Qt's y grows downwards: the top edge stays, the left edge moves by the change of width.
    return QRect(QPoint(oldFrame.x() - (newSize.width() - oldFrame.width()), oldFrame.y()), newSize);
}

// Swaps the two views and fits the panel to the one shown. Does nothing once the panel or the
// model has gone.
void TWQuizzingSessionWindowController::showContent(bool collapsed)
{
    if (!m_panel || !m_model)
        return;
    m_model->setIsCollapsed(collapsed);
    QWidget *shown = collapsed ? m_collapsedView : m_expandedView;
    QWidget *hidden = collapsed ? m_expandedView : m_collapsedView;
    // Worked out before the panel is resized, because it needs the old width.
    const QRect frame = frameKeepingTopRight(m_panel->geometry(), shown->size());
    hidden->hide();
    shown->show();
    m_panel->setFixedSize(shown->size());
    m_panel->setGeometry(frame);
    // The button just clicked is now in the hidden view; it is released so that it does not look
    // pressed when that view returns.
    if (TWToolbarButtons *b = button(collapsed ? u"collapseButton"_s : u"expandButton"_s))
        b->setState(0);
}

void TWQuizzingSessionWindowController::collapse()
{
    showContent(true);
}

void TWQuizzingSessionWindowController::expand()
{
    showContent(false);
}

// Applies the level to the toolbar and the quiz, answers and attendees windows, hidden ones
// included. The reconnect panel, the alerts and the course settings window are not among them and
// have their levels set elsewhere.
void TWQuizzingSessionWindowController::updateWindowLevels(int level)
{
    WindowLevels &levels = WindowLevels::current();
    for (QWidget *window :
        { static_cast<QWidget *>(m_panel), m_startQuizController ? m_startQuizController->window() : nullptr,
            m_answersAndResultsController ? m_answersAndResultsController->window() : nullptr,
            m_attendeesWindowController ? m_attendeesWindowController->window() : nullptr })
        if (window != nullptr)
            levels.setWindowLevel(window, level);
}

// Called when the model counts on a frame and when the station's waiting state changes. showOn is
// called with false as well, so the icon learns when the waiting is over.
void TWQuizzingSessionWindowController::updateNetworkIcon()
{
    if (!m_model)
        return;
    // While the station's answers wait for the service the icon says so instead of animating.
    const bool waiting = m_stationVotes.waiting();
    for (const QPointer<QLabel> &view : std::as_const(m_networkActivityViews))
        StationVotesWatch::showOn(view, waiting);
    if (waiting)
        return;
    const qint64 frame = m_model->networkIconFrameCount();
    // There are four pictures, so frames 0 to 3 are shown; a number outside that range leaves the
    // last picture standing.
    if (frame < 0 || frame >= m_networkImages.size())
        return;
    for (const QPointer<QLabel> &view : std::as_const(m_networkActivityViews))
        if (view)
            view->setPixmap(m_networkImages.at(frame));
}

// Watches for the attendees window being closed by its own controls, which does not pass through
// participantsToggle: the button and the model's flag are reset here instead. The event is passed
// on, so the window still closes.
bool TWQuizzingSessionWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && m_attendeesWindowController
        && watched == m_attendeesWindowController->window()) {
        // Closed from the keys: they go on on the toolbar, or no window of the program would have them.
        if (m_attendeesWindowController->window()->isActiveWindow() && m_panel)
            TWFocusOnClick::takeFocus(m_panel);
        setButtonsState("ParticipantsButton", false);
        if (m_model)
            m_model->setIsParticipantsWindowVisible(false);
    }
    return QObject::eventFilter(watched, event);
}

// ---- The base station ----

QString TWQuizzingSessionWindowController::gatewayServerText(const QString &serverString)
{
    // Reduces a server's URL to host and port. An https URL for host quiz without a port gives
    // quiz:443, one with port 8080 gives quiz:8080, and a scheme other than http or https without
    // a port gives the bare host.
    const QUrl url(serverString);
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == "https"_L1 ? 443 : scheme == "http"_L1 ? 80 : -1);
    return port < 0 ? url.host() : u"%1:%2"_s.arg(url.host()).arg(port);
}

// Opens the base station's session once the service has named the quizzing session. The record of
// the open session comes first, then the station's start, and the flag set after it is what later
// tells the stopping code that there is something to stop.
void TWQuizzingSessionWindowController::sessionEvent(const VantryID &sessionId)
{
    if (m_isCleanedUp || !m_model)
        return;
    // Written down before the station takes an answer for it: whatever ends the program, the next start ends
    // it.
    KeptStationVotes::current().opened(
        { KeptStationVotes::signedInUserId(m_resolver), sessionId.description(), QString(),
            gatewayServerText(m_resolver.currentServerString()), QJsonArray(),
            m_model->course() ? m_model->course()->name() : QString() },
        true);
    const KeloCoursePtr course = m_model->course();
    // A missing course or missing settings give an empty frequency. Otherwise the two codes are
    // joined without a separator, so A and B give AB.
    const KeloCourseSettingsPtr settings = course ? course->settings() : nullptr;
    const QString frequency
        = settings ? settings->baseFrequencyCode1() + settings->baseFrequencyCode2() : QString();
    // Stays empty when there is no credentials service or nobody is signed in; the session starts
    // all the same.
    QString remote;
    if (const std::shared_ptr<CredentialsService> credentials = m_resolver.getCredentialService())
        if (const VantryCredentialsPtr signedIn = credentials->credentials())
            remote = signedIn->remoteID();
    GatewayPort &gateway = GatewayPort::current();
    gateway.sessionStart(kGatewayQuizzingSessionType, sessionId.description(), m_courseId, frequency,
        gatewayServerText(m_resolver.currentServerString()), remote);
    m_isGatewaySessionStarted = true;
    gateway.quizzingUpdateDisplay();
    gateway.setWelcomeMessage(key(kQuizzingWelcomeMessage));
}

// Stops the quiz before the session that contains it. It asks nothing about the flag; callers that
// may have started no session use stopStartedGatewaySession.
void TWQuizzingSessionWindowController::cleanupGatewayQuizAndQuizzingSession()
{
    GatewayPort &gateway = GatewayPort::current();
    gateway.quizStop();
    gateway.sessionStop();
    m_isGatewaySessionStarted = false;
}

// Leaves the station alone unless this controller started a session on it. The flag is cleared by
// the stop, so calling this on several ways out stops it once.
void TWQuizzingSessionWindowController::stopStartedGatewaySession()
{
    if (m_isGatewaySessionStarted)
        cleanupGatewayQuizAndQuizzingSession();
}

// ---- Pushed events ----

void TWQuizzingSessionWindowController::nameParticipant(
    const TWQuizzingSessionAttendeeAdapterPtr &participant, const QString &announcedName) const
{
    // Used both for a new record and again when the roster arrives. First and last name are set
    // apart from the display name, which is put together from the two.
    const AttendeeName name = m_attendeeNames.nameOf(participant->userId(), announcedName);
    participant->setFirstName(name.firstName);
    participant->setLastName(name.lastName);
    participant->setName(AttendeeNames::displayName(name.firstName, name.lastName));
    // The progress column sorts by the name it holds too; its counts stay as they were.
    if (const JsonDictPtr progress = participant->progressInfo()) {
        // The name is changed in a copy that is then set on the record, so whoever still holds the
        // old dictionary sees no change in it.
        const JsonDictPtr renamed = progress->copy();
        renamed->insert(key(kProgressNameKey), participant->name());
        participant->setProgressInfo(renamed);
    }
}

// Gives students who joined before the roster came their roster names. Both lists are gone
// through, because a student who left and came back has a different record in each. Those the
// roster does not know keep the announced name.
void TWQuizzingSessionWindowController::nameParticipantsFromRoster()
{
    if (!m_model)
        return;
    for (const QuizParticipantList &participants :
        { m_model->currentParticipants(), m_model->allParticipants() })
        for (const TWQuizzingSessionAttendeeAdapterPtr &participant : participants)
            if (participant && m_attendeeNames.knows(participant->userId()))
                nameParticipant(participant, participant->name());
    updateParticipantsState();
}

// Adds the students who are new. Both lists are changed as local copies and set on the model once
// after the loop, so a batch of 24 joins sets each of them once and not 24 times.
void TWQuizzingSessionWindowController::sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &participants)
{
    if (m_isCleanedUp || !m_model)
        return;
    QuizParticipantList current = m_model->currentParticipants();
    QuizParticipantList all = m_model->allParticipants();
    for (const ParticipantJoinEventPtr &event : participants) {
        // A join without a user id cannot be matched to later answers or a leave, so it is passed
        // over.
        if (!event || !event->userId())
            continue;
        const QString userId = event->userId()->description().toLower();
        // A second join without a leave (a device reconnecting) is the same participant.
        if (firstWithId(current, userId))
            continue;
        TWQuizzingSessionAttendeeAdapterPtr record
            = TWQuizzingSessionAttendeeAdapter::quizzingSessionAttendeeAdapter();
        record->setUserId(userId);
        // The announced name is one string: the roster tells the given names from the family name.
        nameParticipant(record, event->name());
        current.append(record);
        // Someone who left during the quiz is still in the full list with the answers counted so
        // far. On coming back they get a new record among the current participants, while the
        // earlier one stays in the full list.
        if (!firstWithId(all, userId)) {
            record->setProgressInfo(progressInfo(record, record->answerCount()));
            all.append(record);
        }
    }
    m_model->setCurrentParticipants(current);
    m_model->setAllParticipants(all);
    updateParticipantsState();
}

void TWQuizzingSessionWindowController::reloadAfterReconnect()
{
    // Asks the service for the participants and turns the answer into the events the socket would
    // have sent. Joins go first so that there are records to update, then the answer counts, and
    // submissions last, since those replace the progress with the full number of questions.
    m_model->reloadLiveSession(
        MainQueue::bound(this, [this](const KeloParticipantInfoListV2Ptr &participants) {
            if (m_isCleanedUp || !m_model || !participants)
                return;
            // Joins and submissions the socket missed come in as their pushes would have; each is taken once.
            QList<ParticipantJoinEventPtr> joined;
            // Gathered apart from the joins: someone who submitted and is no longer connected
            // still counts as submitted.
            QList<VantryID> submitted;
            QHash<QString, qint64> answered;
            for (const KeloParticipantInfoV2Ptr &participant : participants->participants()) {
                if (!participant || !participant->userId())
                    continue;
                answered.insert(
                    participant->userId()->description().toLower(), qint64(participant->questionsAnswered()));
                if (participant->connected()) {
                    const auto join = std::make_shared<ParticipantJoinEvent>();
                    join->setUserId(participant->userId());
                    join->setName(participant->name());
                    joined.append(join);
                }
                if (participant->assessmentSubmitted())
                    submitted.append(*participant->userId());
            }
            sessionJoinedEvent(joined);
            for (const TWQuizzingSessionAttendeeAdapterPtr &participant : m_model->allParticipants()) {
                const auto count = answered.constFind(participant->userId().toLower());
                // Skips students the service did not list and those already marked submitted,
                // whose progress shows the full number of questions and would fall back to a plain
                // count.
                if (count == answered.cend() || participant->isQuizSubmitted())
                    continue;
                // The reload may be older than a push that came meanwhile: a count never goes back.
                participant->setAnswerCount(std::max<int64_t>(participant->answerCount(), *count));
                participant->setProgressInfo(progressInfo(participant, participant->answerCount()));
            }
            submitQuizEvent(submitted);
        }));
}

// What a leave removes depends on the quiz. Before it, the student goes from both lists; while it
// runs, from the current participants alone, so the work done stays counted; after it, likewise,
// but with the shown count left as it was.
void TWQuizzingSessionWindowController::sessionLeaveEvent(const QList<VantryID> &userIds)
{
    if (m_isCleanedUp || !m_model)
        return;
    QuizParticipantList current = m_model->currentParticipants();
    // Collected first and removed afterwards. The records found are shared pointers into the same
    // list, so removeOne matches the very record and not another of the same name.
    QList<TWQuizzingSessionAttendeeAdapterPtr> leaving;
    for (const VantryID &userId : userIds)
        if (const TWQuizzingSessionAttendeeAdapterPtr record = firstWithId(current, userId.description()))
            leaving.append(record);
    for (const TWQuizzingSessionAttendeeAdapterPtr &record : std::as_const(leaving))
        current.removeOne(record);
    if (m_model->isQuizComplete()) {
        // After the quiz the count stays as it was: those who finished and left still took part.
        const qint64 count = m_model->currentParticipantCount();
        // Setting the list may change the count, so the count read above is put back after it.
        m_model->setCurrentParticipants(current);
        m_model->setCurrentParticipantCount(count);
    } else {
        m_model->setCurrentParticipants(current);
    }
    if (!m_model->isQuizActive() && !m_model->isQuizComplete()) {
        QuizParticipantList all = m_model->allParticipants();
        const JsonListPtr dictionaries = m_model->allParticipantsDictionaries();
        for (const VantryID &userId : userIds) {
            const QString id = userId.description();
            if (const TWQuizzingSessionAttendeeAdapterPtr record = firstWithId(all, id))
                all.removeOne(record);
            // The dictionaries are a separate list kept beside the records, so the student is
            // taken out there too. The loop stops at the first match, and the index is not used
            // again after the removal.
            for (qsizetype i = 0; dictionaries && i < dictionaries->size(); ++i) {
                const JsonDictPtr dictionary = dictionaries->at(i).toDictionary();
                if (dictionary
                    && dictionary->value(key(kParticipantUserIdKey))
                            .toString()
                            .compare(id, Qt::CaseInsensitive)
                        == 0) {
                    dictionaries->removeAt(i);
                    break;
                }
            }
        }
        m_model->setAllParticipants(all);
    }
    updateParticipantsState();
}

// Takes pushed answers for the whole class. The batch is first reduced to one entry per user, then
// the counts are set on the records, and the model's submitted count, totals and answer buckets
// follow.
void TWQuizzingSessionWindowController::answerEvent(const QList<KeloAnswerUpdatePtr> &answers)
{
    if (m_isCleanedUp || !m_model)
        return;
    // The last answer dictionary of a user in the batch is the one that counts.
    QHash<QString, JsonDictPtr> latest;
    for (const KeloAnswerUpdatePtr &update : answers) {
        const JsonListPtr userAnswers = update ? update->userAnswers() : nullptr;
        if (!userAnswers)
            continue;
        // Inserting under the same key replaces the earlier entry: if a user appears with counts 3
        // and then 4, 4 remains. Entries that are no dictionary are skipped.
        for (const JsonValue &entry : *userAnswers)
            if (const JsonDictPtr answer = entry.toDictionary())
                latest.insert(answer->value(u"userId"_s).toString().toLower(), answer);
    }
    for (const TWQuizzingSessionAttendeeAdapterPtr &participant : m_model->allParticipants()) {
        const JsonDictPtr answer = latest.value(participant->userId().toLower());
        if (!answer)
            continue;
        // The pushed number is a total and replaces the one held; it is not added to it. Students
        // without an entry in the batch keep theirs.
        participant->setAnswerCount(answer->value(u"userAnswerCount"_s).toInt64());
        participant->setProgressInfo(progressInfo(participant, participant->answerCount()));
    }
    m_model->updateParticipantIsClickerState(answers);
    m_model->updateQuizSubmittedCountAfterResponseWasReceived();
    updateParticipantsState();
    m_model->updateQuestionAnswerBuckets(answers);
}

// Marks students as having submitted. It is called for pushed submissions and by the reload after
// an outage, so the same student may come twice, and a repeat must change nothing.
void TWQuizzingSessionWindowController::submitQuizEvent(const QList<VantryID> &userIds)
{
    if (m_isCleanedUp || !m_model)
        return;
    const int64_t questions = m_model->quiz() ? m_model->quiz()->numberOfQuestions() : 0;
    for (const VantryID &userId : userIds) {
        const QString id = userId.description();
        // Counted once per student, whatever the case of the id or whether the clicker counted it first.
        m_model->addSubmittedParticipant(id);
        if (const TWQuizzingSessionAttendeeAdapterPtr record
            = firstWithId(m_model->currentParticipants(), id))
            record->setIsQuizSubmitted(true);
        // Both lists are updated, since a student who left and came back has separate records. The
        // progress gets the number of questions: with 7 of 10 answered it shows 10, while the
        // record's own answer count stays 7. The flag is set first because progressInfo reads it.
        if (const TWQuizzingSessionAttendeeAdapterPtr record = firstWithId(m_model->allParticipants(), id)) {
            record->setIsQuizSubmitted(true);
            record->setProgressInfo(progressInfo(record, questions));
        }
    }
    updateParticipantsState();
}

// The attendance events go straight to the attendees window and are dropped when there is none.
// cleanup clears that pointer, so no further check is needed here.
void TWQuizzingSessionWindowController::attendanceSessionCreateEvent(const VantryID &attendanceId)
{
    if (m_attendeesWindowController) {
        m_attendeesWindowController->updateIsAttendanceSessionActiveState(true, attendanceId.description());
        m_attendeesWindowController->loadAttendanceInfo();
    }
}

void TWQuizzingSessionWindowController::attendanceSessionEndEvent(const VantryID &attendanceId)
{
    if (m_attendeesWindowController)
        m_attendeesWindowController->updateIsAttendanceSessionActiveState(false, attendanceId.description());
}

void TWQuizzingSessionWindowController::attendanceSessionCheckInEvent(
    const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns)
{
    if (m_attendeesWindowController)
        m_attendeesWindowController->updateAfterAttendanceSessionCheckinEventsDidOccur(checkIns);
}

// Brings the figures derived from the participants up to date. Code that changes a participant's
// name, count or submission calls it afterwards, or the dictionaries and the attendees table would
// show the old state.
void TWQuizzingSessionWindowController::updateParticipantsState()
{
    if (!m_model)
        return;
    m_model->updateAllParticipantsDictionaries();
    m_model->setEffectiveAnsweredQuestions(static_cast<qint64>(m_model->getSumOfAllAnswers()));
    const int64_t questions = m_model->quiz() ? m_model->quiz()->numberOfQuestions() : 0;
    // Adds one to the questions for each participant: 24 participants and 10 questions give 24 *
    // 11 = 264. Without a quiz it is one per participant.
    m_model->setEffectiveTotalQuestions(m_model->allParticipantsCount() * (questions + 1));
    if (m_attendeesWindowController) {
        // Last, so that the table is redrawn from the figures set above.
        m_attendeesWindowController->updateQuizzingSessionAttendees();
        m_attendeesWindowController->refreshTable();
    }
}

// ---- Ending the session ----

void TWQuizzingSessionWindowController::setAttendeesOverlay(bool shown)
{
    // The overlay covers the attendees window while the end of the session is being asked about.
    // Without such a window there is nothing to cover.
    if (!m_attendeesWindowController)
        return;
    m_attendeesWindowController->updateIsBlockingOverlayHidden(!shown);
    m_attendeesWindowController->updateBlockingOverlayAlpha(shown ? kOverlayAlpha : 0.0);
}

// Asks whether to end the session. The level, the alert flag and the overlay set here are undone
// by keepSession if the instructor stays; otherwise endSessionPressed goes on from here.
void TWQuizzingSessionWindowController::closeButton()
{
    // An end under way is the instructor's already: it is not asked for twice.
    if (!m_model || m_model->isSessionEnding())
        return;
    m_model->setWindowLevel(kNormalWindowLevel);
    m_model->setIsSessionEndAlertHidden(false);
    setAttendeesOverlay(true);
    // While the quiz runs the message also tells how many have submitted, such as 17 of 24;
    // otherwise the plain question is enough.
    const QString message = m_model->isQuizActive()
        ? TWStartQuizWindowController::confirmationMessage(localized(kEndingSessionQuizRunningMessage),
            m_model->allParticipantsCount(), m_model->submittedQuizzes())
        : localized(kEndingSessionMessage);
    showEndSessionAlert(message);
}

void TWQuizzingSessionWindowController::showEndSessionAlert(const QString &message)
{
    // Kept in a member because both answers close the window through it, as does cleanup when the
    // session ends with the question still up.
    m_alertWindowController = TWStartQuizWindowController::showEndConfirmation(
        message, this, [this] { dontEndPressed(); }, [this] { endSessionPressed(); });
}

void TWQuizzingSessionWindowController::dontEndPressed()
{
    keepSession();
    // The question had the keys: they go back to the toolbar that asked it.
    if (m_model)
        TWFocusOnClick::takeFocus(m_panel);
}

// Puts everything back as it was before closeButton: the alert closed, the button released, the
// overlay gone and the windows at their usual level. Also used when the instructor chose to end
// but then wants to keep editing.
void TWQuizzingSessionWindowController::keepSession()
{
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    if (TWToolbarButtons *b = button(u"closeButton"_s))
        b->setState(0);
    setAttendeesOverlay(false);
    if (!m_model)
        return;
    m_model->setIsSessionEndAlertHidden(true);
    m_model->setWindowLevel(kStatusWindowLevel);
}

// Carries out the instructor's End in steps, any of which may wait for an answer: first text still
// being typed in the answers window, then feedback not yet saved, then endSession. Choosing to
// keep editing in the first step takes everything back.
void TWQuizzingSessionWindowController::endSessionPressed()
{
    if (m_alertWindowController && m_alertWindowController->window())
        m_alertWindowController->window()->close();
    // What the instructor typed in the answers window goes with it: points it takes go out while the session
    // still stands, a refused entry is asked about first, and Keep Editing keeps the session.
    {
        // The end's question disabled the points fields, and a text a disabled field refuses is no entry of
        // the instructor's to ask about: they take it again for the question of their own.
        if (m_model)
            m_model->setIsSessionEndAlertHidden(true);
        const QPointer<TWQuizzingSessionWindowController> self(this);
        const bool mayClose = TWUnsavedTextRegistry::mayClose(
            m_answersAndResultsController ? m_answersAndResultsController->window() : nullptr);
        // mayClose may ask a question in a nested event loop, during which this controller can be
        // cleaned up or deleted; no member may be touched before this check.
        if (!self || m_isCleanedUp)
            return;
        if (!mayClose) {
            qCInfo(lcKeloQuizzing, "The session stays: the instructor keeps editing");
            keepSession();
            return;
        }
        // The end goes on, so the fields are disabled again.
        if (m_model)
            m_model->setIsSessionEndAlertHidden(false);
    }
    // The model goes with the session: feedback still on its way is saved, or let go by the instructor,
    // first.
    const QPointer<TWQuizzingSessionWindowController> alive(this);
    if (m_model) {
        m_model->sendTypedFeedback();
        // endSession waits in the callback: the model must stay alive until its saves are done,
        // and ending the session leads to its cleanup.
        m_model->finishFeedbackSaves([alive] {
            if (alive)
                alive->endSession();
        });
    } else
        endSession();
    // The question about unsaved feedback runs in a nested event loop: the session may have gone meanwhile.
    if (alive && m_model)
        m_model->setWindowLevel(kStatusWindowLevel);
}

// The order of the buttons is part of the meaning: sessionEndAnswered takes answer 0, the first
// one, as Try Again.
Alert TWQuizzingSessionWindowController::endSessionFailureAlert()
{
    Alert alert;
    alert.messageText = key(kTroubleClosingQuizzingSessionMessage);
    alert.informativeText = key(kTroubleClosingQuizzingSessionInformative);
    alert.buttons = { key(kTryAgainButton), key(kNoButton) };
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

// Starts the end proper. It stops the station's quiz, waits for the answers already taken to be
// delivered or for the instructor to decide about them, and then sends the request.
void TWQuizzingSessionWindowController::endSession()
{
    if (!m_socketApi || !m_socket)
        return;
    // From here on the session ends whatever the service answers: nothing reopens the station meanwhile.
    if (m_model)
        m_model->setIsSessionEnding(true);
    // The station stops taking answers, and what it took reaches the service before the session (and
    // its quiz) ends there.
    stopStationQuiz();
    StationVotes::afterDeliveredOrAsked(this, m_socket->sessionId().description(),
        StationVotes::kDeliveryWait, [this] { requestSessionEnd(); });
}

// Stops the quiz alone and leaves the station's session open, since the answers it took still have
// to be delivered. Does nothing when no quiz is running or this controller started no station
// session.
void TWQuizzingSessionWindowController::stopStationQuiz()
{
    if (m_isGatewaySessionStarted && m_model && m_model->isQuizActive())
        GatewayPort::current().quizStop();
}

// Sends the end request. It is reached for the first attempt, for a repeat after a lost one and
// for Try Again, so it checks anew that the session is still there.
void TWQuizzingSessionWindowController::requestSessionEnd()
{
    if (!m_socketApi || !m_socket || m_isCleanedUp)
        return;
    // Read now and handed to the answer, which may come when the socket no longer exists.
    const VantryID sessionId = m_socket->sessionId();
    // Made once and kept over the attempts, so that repeats share one pacing object; a definite
    // answer from the service discards it.
    if (!m_endResend)
        m_endResend = std::make_unique<UnknownOutcome::Resend>(
            QString::fromLatin1(SocketOperations::declaration(SocketOperation::EndSession).name));
    m_socketApi->endSessionWithHandler(
        MainQueue::bound(this, [this, sessionId](const RestResult &, const VantryError &error) {
            sessionEndAnswered(error, sessionId);
        }));
}

// Deals with the answer to the end request. An answer that leaves the outcome open leads to a
// question to the service, which comes back into this method with a definite result; after that it
// is either success or a failure shown to the instructor.
void TWQuizzingSessionWindowController::sessionEndAnswered(
    const VantryError &error, const VantryID &sessionId)
{
    // An answer that comes after the toolbar has gone has nothing left to end.
    if (!m_panel || m_isCleanedUp)
        return;
    if (OutcomeUnknown::isOutcomeUnknown(error)) {
        // The service may have ended the session: it is asked before the instructor hears of a failure.
        qCWarning(lcKeloQuizzing) << "The session's end got no answer:" << error.localizedDescription();
        UnknownOutcome::whetherSessionEnded(this, m_resolver.getFacilitatorCredentialedRestApiService(),
            sessionId, [this, sessionId](std::optional<bool> ended) {
                // Three results are possible. True comes back in with an empty error and counts as
                // success; no value comes back in as an error and leads to the alert; false means
                // the session still runs, and the request is sent again.
                if (!ended || *ended) {
                    // Refused to say, the instructor decides whether to try again.
                    sessionEndAnswered(ended ? VantryError()
                                             : VantryError(u"KeloQuizzing"_s, -1,
                                                 u"The service did not say whether the session ended"_s),
                        sessionId);
                    return;
                }
                // The end was lost on its way: the instructor's End stands, and is sent again (an ended
                // session ends again without change) until the service answers it.
                qCWarning(lcKeloQuizzing) << "The session still runs on the service: its end is sent again";
                // After a pause, as every asking again.
                if (m_endResend)
                    m_endResend->after(this, [this] { requestSessionEnd(); });
                else
                    requestSessionEnd();
            });
        return;
    }
    // The outcome is definite now, so a later Try Again starts its pacing afresh.
    m_endResend.reset();
    // Ended on the service: nothing is left for a next start to end. (A session closed without its end stays
    // written down, and the next start ends it.)
    if (!error)
        KeptStationVotes::current().closed(sessionId.description());
    if (error) {
        qCWarning(lcKeloQuizzing) << "The session was not ended:" << error.code()
                                  << error.message().value_or(QString());
        KeloFennicSocketErrorPayload payload(error);
        payload.setApplicationContext(QString::asprintf("%d %s\n", __LINE__, "endSession"));
        payload.setSessionId(sessionId.description());
        KeloFennicSocketErrorPayload::logSocketErrorInFennicWithInfo(payload);
        // The alert runs a nested event loop, in which this object may be deleted; the guarded
        // pointer is tested before any member.
        const QPointer<TWQuizzingSessionWindowController> alive(this);
        const int answer = AlertPresenter::current().runModal(endSessionFailureAlert());
        // The session may have ended another way (closed by the service, the program quitting).
        if (!alive || !m_panel || m_isCleanedUp)
            return;
        // Try Again sends a new request and leaves the rest to its answer. Any other answer falls
        // through, and the session is left here although the service did not end it.
        if (answer == 0) {
            requestSessionEnd();
            return;
        }
    }
    // Before the station's session stops: the answers it still holds are not counted, and are told.
    const QPointer<TWQuizzingSessionWindowController> alive(this);
    // The quiz's answers are the station's answers outside a question.
    StationVotes::tellNotCounted(sessionId.description(), std::nullopt, QString(),
        { { QString(u""_s), QCoreApplication::translate("StationVotes", "the quiz") } });
    // Telling about uncounted answers may keep the instructor waiting as well, so the same check
    // is needed once more.
    if (!alive || !m_panel || m_isCleanedUp)
        return;
    // Takes away the alert state and the overlay that closeButton set, since the attendees window
    // stays when the toolbar goes.
    if (m_model)
        m_model->setIsSessionEndAlertHidden(true);
    setAttendeesOverlay(false);
    // Closed follows, which stops the station and closes the toolbar.
    if (m_socket)
        m_socket->disconnect();
}

void TWQuizzingSessionWindowController::endSessionForTermination(const std::function<void()> &done)
{
    // As a polling session's: once, bounded by the program's wait, whatever the service says. The session
    // was made on the service before its socket opened, so a socket still connecting gets the request too.
    // Kept already (given up after an outage, its news still up): the kept answers end the session after
    // them.
    if (m_isCleanedUp || !m_socketApi || !m_socket
        || KeptStationVotes::current().isWatching(m_socket->sessionId().description())) {
        // Nothing can or need be sent from here. done is still called, as it has to be on each way
        // out: the program waits for it before it quits.
        stopStartedGatewaySession();
        done();
        return;
    }
    stopStationQuiz();
    // Waits for the station's answers no longer than the termination wait and asks nobody
    // anything, unlike endSession.
    StationVotes::afterDelivered(this, StationVotes::kTerminationWait, [this, done] {
        // Answers the service has not taken by now are kept, as when the instructor leaves: the next start
        // sends them and ends the session after them.
        if (m_socket && StationVotes::heldVotes() > 0) {
            // Needs the socket for the session's id, which the condition has checked. The
            // station's quiz is stopped and its session handed over, so no end request is sent on
            // this path.
            keepWhatIsLeft();
            done();
            return;
        }
        stopStartedGatewaySession();
        if (m_isCleanedUp || !m_socketApi) {
            done();
            return;
        }
        // Sends the end and passes done on to be called when that is over. The signed-in user's id
        // is read now and carried in the callback, so that keeping the session later does not
        // depend on someone still being signed in.
        QuitSessionEnd::send(
            this, *m_socketApi, lcKeloQuizzing(), u"quizzing session"_s,
            [this, userId = KeptStationVotes::signedInUserId(m_resolver)] { keepWhatIsLeft(userId); }, done);
    });
}
