/*
 * Builds a live session's toolbar as two columns, a wide one and a narrow one, and keeps their
 * buttons, network icons and overlays in step. Clicks leave as notifications with this view as the
 * sender; the view itself opens no window. Changes come in from the view model's observed
 * properties and from notifications of the session, the poll and the attendees window, which are
 * followed only after observeSession() and observeAttendeesWindow() have named them. When the
 * collapsed flag changes, the button states are copied to the column about to appear before the
 * two swap visibility. clearReferences() ends the observations and then has the model clear its
 * own.
 */
#include "session/toolbar/TWMasterToolbarView.h"

#include "session/SessionImages.h"
#include "session/SessionLog.h"
#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollViewModel.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "live/station/StationVotesWatch.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomLine.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWToolbarButtons.h"

#include "bundle/Localizer.h"
#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>

namespace {

constexpr int kExpandedWidth = 151;
constexpr int kCollapsedWidth = 30;
// The bands of each column, top to bottom: header, body, line, footer.
constexpr int kExpandedBands[] = { 34, 99, 1, 25 };
// Together 22 + 95 + 1 + 54 = 172 points, against 34 + 99 + 1 + 25 = 159 for the expanded column,
// so the narrow column is the taller of the two.
constexpr int kCollapsedBands[] = { 22, 95, 1, 54 };
// More than the expanded column's 159 points: the overlay covers the whole column, and the 29
// points below its edge are clipped by the parent.
constexpr int kExpandedOverlayHeight = 188;

constexpr QSize kIconSize(25, 25);
constexpr QSize kExpandedButtonSize(143, 28);
constexpr QSize kCollapsedButtonSize(30, 28);
// The close pictures are drawn for the title bars' 25 by 15 points.
constexpr QSize kCloseImageSize(25, 15);

// The parameter is a reference to an array of exactly four, so a column given another number of
// bands does not compile.
int sum(const int (&bands)[4])
{
    return bands[0] + bands[1] + bands[2] + bands[3];
}

// A band of a column, placed from the column's top edge.
QWidget *band(QWidget *column, int top, int width, int height, bool filled)
{
    auto *view = new QWidget(column);
    view->setGeometry(0, top, width, height);
    // A plain child widget paints no background of its own unless auto-fill is on; an unfilled
    // band therefore lets the column's background show through.
    if (filled) {
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, TWColor::masterToolbarBackground());
        view->setPalette(palette);
    }
    return view;
}

// A frame given from the band's bottom-left corner, y upward.
QRect inBand(const QWidget *band, int x, int y, int width, int height)
{
    // The band's height is read here, so the band must have its geometry before anything is placed
    // in it. In the 99 point body, y 63 with height 28 gives a top of 99 - 63 - 28 = 8.
    return FlippedGeometry::flipped(band->height(), x, y, width, height);
}

// The icon starts without a picture; updateNetworkConnectivityAnimation() gives it one when the
// model's frame counter changes.
QLabel *networkIcon(QWidget *parent, const QRect &frame)
{
    auto *icon = new TWLabel(parent);
    icon->setGeometry(frame);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// The four frames of the network-activity icon, loaded once for the process.
const QList<QPixmap> &networkActivityAnimationImageArray()
{
    // Filled at the first call rather than at program start, because a QPixmap needs the GUI
    // application to exist. Both icons and later toolbars share the list.
    static const QList<QPixmap> images = [] {
        QList<QPixmap> list;
        for (const char *name : kNetworkActivityAnimationImageNames)
            list.append(SessionImages::pixmap(name, kIconSize));
        return list;
    }();
    return images;
}

} // namespace

// The frame argument is not used: the columns take their sizes from the constants above.
TWMasterToolbarView::TWMasterToolbarView(const QRect &, TWMasterToolbarViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The property observers registered here ask for no initial value, so they can come before the
    // widgets their handlers use. The overlay binding below does ask for one and touches both
    // overlays, so it has to stay after the two build calls.
    createObservers();
    buildExpandedColumn();
    buildCollapsedColumn();
    if (m_model) {
        m_overlayBinding = observe(
            m_model, QStringLiteral("isBlockingOverlayHidden"),
            [this](const KeyValueChange &change) {
                const bool hidden = change.newValue.toBool();
                m_expandedBlockingOverlay->setHidden(hidden);
                m_collapsedBlockingOverlay->setHidden(hidden);
            },
            ObservingOption::New | ObservingOption::Initial, this);
    }
    qCDebug(lcKeloSession) << "master toolbar view created";
}

TWMasterToolbarView::~TWMasterToolbarView()
{
    // The notification handlers capture this view, so they must be gone before it is.
    NotificationCenter::defaultCenter().removeObserver(this);
    qCDebug(lcKeloSession) << "master toolbar view released";
}

int TWMasterToolbarView::getExpandedToolbarWidth()
{
    return kExpandedWidth;
}

int TWMasterToolbarView::getExpandedHeight() const
{
    return sum(kExpandedBands);
}

int TWMasterToolbarView::getCollapsedHeight() const
{
    return sum(kCollapsedBands);
}

// Makes a picture button that posts one notification, with this view as the sender, when its
// action runs. The selected picture becomes the button's secondary look and the pressed one its
// intermediate look; a null name gives an empty pixmap. Pictures are loaded at the size of the
// frame. The notification's name is copied into the action, which outlives this call.
TWToolbarButtons *TWMasterToolbarView::makeButton(const QRect &frame, QWidget *parent, const char *normal,
    const char *hover, const char *selected, const char *pressed, const char *disabled,
    const char *notification)
{
    auto *button = new TWToolbarButtons(frame, parent);
    const auto picture
        = [&](const char *name) { return name ? SessionImages::pixmap(name, frame.size()) : QPixmap(); };
    button->setPrimary(picture(normal));
    button->setHover(picture(hover));
    button->setSecondary(picture(selected));
    button->setIntermediate(picture(pressed));
    button->setDisabled(picture(disabled));
    const QString name = QString::fromLatin1(notification);
    button->setAction(
        [this, name](TWToolbarButtons *) { NotificationCenter::defaultCenter().post(name, this); }, this);
    return button;
}

// Stacks the four bands with a running offset, which puts the header at 0, the body at 34, the
// line at 133 and the footer at 134. Each control is then placed inside its band, counted from the
// band's bottom edge, and the overlay is added last to lie over them all.
void TWMasterToolbarView::buildExpandedColumn()
{
    // The view is never shown itself: its columns are its children until the controller moves them
    // into its panel.
    m_expandedToolbarView = new QWidget(this);
    m_expandedToolbarView->setObjectName(QStringLiteral("expandedToolbarView"));
    m_expandedToolbarView->resize(kExpandedWidth, getExpandedHeight());
    m_expandedToolbarView->setAutoFillBackground(true);
    QPalette palette = m_expandedToolbarView->palette();
    palette.setColor(QPalette::Window, TWColor::masterToolbarBackground());
    m_expandedToolbarView->setPalette(palette);

    int top = 0;
    m_headerView = band(m_expandedToolbarView, top, kExpandedWidth, kExpandedBands[0], false);
    top += kExpandedBands[0];
    m_bodyView = band(m_expandedToolbarView, top, kExpandedWidth, kExpandedBands[1], true);
    top += kExpandedBands[1];
    m_horizontalLine = new TWCustomLine(m_expandedToolbarView);
    m_horizontalLine->setGeometry(0, top, kExpandedWidth, kExpandedBands[2]);
    m_horizontalLine->setColor(TWColor::toolbarHorizontalLineColor());
    top += kExpandedBands[2];
    m_footerView = band(m_expandedToolbarView, top, kExpandedWidth, kExpandedBands[3], true);

    m_title = new TWLabel(m_headerView);
    m_title->setObjectName(QStringLiteral("toolbarTitle"));
    m_title->setGeometry(inBand(m_headerView, 0, 0, kExpandedWidth, 34));
    m_title->setPixmap(SessionImages::pixmap("master_toolbar_header", m_title->size()));
    // Built by hand because makeButton() would load the pictures at the frame's 25 by 25 points,
    // while the close pictures are 25 by 15.
    m_exitButton = new TWToolbarButtons(inBand(m_headerView, 0, 9, 25, 25), m_headerView);
    const QPixmap closeHover = TWImages::pixmap(kToolbarCloseHoverImage, kCloseImageSize);
    m_exitButton->setPrimary(TWImages::pixmap(kToolbarCloseImage, kCloseImageSize));
    // The four other looks share one picture, so the loop runs over pointers to their setters.
    for (auto setLook : { &TWToolbarButtons::setHover, &TWToolbarButtons::setSecondary,
             &TWToolbarButtons::setIntermediate, &TWToolbarButtons::setDisabled })
        (m_exitButton->*setLook)(closeHover);
    m_exitButton->setAction(
        [this](TWToolbarButtons *) {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kCloseWasPressedNotification), this);
        },
        this);
    const char *arrowRight = "template_master_toolbar_iconsnormalarrowright";
    const char *arrowRightHover = "template_master_toolbar_iconshoverarrowright";
    // 126 + 25 = 151, so the button ends flush with the column's right edge, as the network icon
    // in the footer does.
    m_collapseButton = makeButton(inBand(m_headerView, 126, 9, 25, 25), m_headerView, arrowRight,
        arrowRightHover, arrowRightHover, arrowRightHover, arrowRightHover, kCollapseWasPressedNotification);

    const QFont titleFont = [] {
        QFont font;
        font.setPointSize(10);
        font.setBold(true);
        return font;
    }();
    // Each button passed through here starts disabled. Participants waits for
    // enableParticipants(), results for a question to start or stop; polling is enabled again
    // right after it is made, since a question can be the first thing a session does.
    const auto titled = [&](TWToolbarButtons *button, const char *title) {
        button->setTitleFont(titleFont);
        button->setStringValue(Localizer::localizedString(QString::fromLatin1(title)));
        button->setEnabled(false);
        return button;
    };
    m_participantsButton = titled(
        makeButton(inBand(m_bodyView, 4, 5, 143, 28), m_bodyView,
            "MasterToolbar_Expanded_Participants_Normal", "MasterToolbar_Expanded_Participants_Hover",
            "MasterToolbar_Expanded_Participants_Selected", "MasterToolbar_Expanded_Participants_Pressed",
            "MasterToolbar_Expanded_Participants_Disabled", kToggleParticipantsWindowWasPressedNotification),
        kAttendeesButtonTitle);
    m_participantsCounter = new TWLabel(QStringLiteral("0"), m_bodyView);
    // The frame runs from x 107 to 157, past the body's 151, which centres the number on x 132,
    // over the right part of the participants button.
    m_participantsCounter->setGeometry(inBand(m_bodyView, 107, 2, 50, 25));
    QFont counterFont;
    counterFont.setPointSize(9);
    counterFont.setBold(true);
    m_participantsCounter->setFont(counterFont);
    m_participantsCounter->setWordWrap(false);
    // A text field draws its text from the top of its frame; so does the counter, which puts it
    // in the middle of the button it lies over.
    m_participantsCounter->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_participantsCounter->setContentsMargins(0, 2, 0, 0);
    // The counter is a sibling lying over the participants button; without this, clicks on the
    // number would not reach the button.
    m_participantsCounter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_resultsButton
        = titled(makeButton(inBand(m_bodyView, 4, 34, 143, 28), m_bodyView,
                     "MasterToolbar_Expanded_Results_Normal", "MasterToolbar_Expanded_Results_Hover",
                     "MasterToolbar_Expanded_Results_Selected", "MasterToolbar_Expanded_Results_Pressed",
                     "MasterToolbar_Expanded_Results_Disabled", kToggleResultsWindowWasPressedNotification),
            kResultsButtonTitle);
    m_pollingButton
        = titled(makeButton(inBand(m_bodyView, 4, 63, 143, 28), m_bodyView,
                     "MasterToolbar_Expanded_Polling_Normal", "MasterToolbar_Expanded_Polling_Hover",
                     "MasterToolbar_Expanded_Polling_Selected", "MasterToolbar_Expanded_Polling_Pressed",
                     "MasterToolbar_Expanded_Polling_Disabled", kTogglePollingWindowWasPressedNotification),
            kPollingButtonTitle);
    m_pollingButton->setEnabled(true);

    const char *settings = "template_master_toolbar_settingsnormal";
    m_settingsButton = makeButton(inBand(m_footerView, 0, 0, 25, 25), m_footerView, settings,
        "template_master_toolbar_settingsdisabled", settings, settings, settings,
        kOpenSettingsWindowWasPressedNotification);
    m_networkIconExpanded = networkIcon(m_footerView, inBand(m_footerView, 126, 0, 25, 25));

    m_expandedBlockingOverlay = TWBlockingOverlay::createBlockingOverlayWithFrame(
        QRect(0, 0, kExpandedWidth, kExpandedOverlayHeight));
    m_expandedBlockingOverlay->setParent(m_expandedToolbarView);
    m_expandedBlockingOverlay->setGeometry(0, 0, kExpandedWidth, kExpandedOverlayHeight);
    // Raised above the controls made before it. A control added to the column after this point
    // would lie over the overlay and stay clickable.
    m_expandedBlockingOverlay->raise();
    m_expandedBlockingOverlay->hide();
}

// Builds the narrow column in the same way, with its bands at 0, 22, 117 and 118. It starts
// hidden, and toolbarIsCollapsedChanged() shows it when the model's flag changes. Its buttons post
// the same notifications as their wide counterparts, so a listener need not know which column was
// clicked.
void TWMasterToolbarView::buildCollapsedColumn()
{
    m_collapsedToolbarView = new QWidget(this);
    m_collapsedToolbarView->setObjectName(QStringLiteral("collapsedToolbarView"));
    m_collapsedToolbarView->resize(kCollapsedWidth, getCollapsedHeight());
    m_collapsedToolbarView->setHidden(true);

    int top = 0;
    m_headerViewCollapsed = new TWCustomBox(m_collapsedToolbarView);
    m_headerViewCollapsed->setGeometry(0, top, kCollapsedWidth, kCollapsedBands[0]);
    m_headerViewCollapsed->setColor(TWColor::masterToolbarHeaderViewCollapsedColor());
    top += kCollapsedBands[0];
    m_bodyViewCollapsed = band(m_collapsedToolbarView, top, kCollapsedWidth, kCollapsedBands[1], true);
    top += kCollapsedBands[1];
    m_horizontalLineCollapsed = new TWCustomLine(m_collapsedToolbarView);
    m_horizontalLineCollapsed->setGeometry(0, top, kCollapsedWidth, kCollapsedBands[2]);
    m_horizontalLineCollapsed->setColor(TWColor::toolbarHorizontalLineColor());
    top += kCollapsedBands[2];
    m_footerViewCollapsed = band(m_collapsedToolbarView, top, kCollapsedWidth, kCollapsedBands[3], true);

    const char *arrowLeft = "template_master_toolbar_iconsnormalarrowleft";
    const char *arrowLeftHover = "template_master_toolbar_iconshoverarrowleft";
    m_expandButton = makeButton(inBand(m_headerViewCollapsed, 0, 0, 25, 25), m_headerViewCollapsed, arrowLeft,
        arrowLeftHover, arrowLeftHover, arrowLeftHover, arrowLeftHover, kExpandWasPressedNotification);

    m_participantsButtonCollapsed
        = makeButton(inBand(m_bodyViewCollapsed, 0, 4, 30, 28), m_bodyViewCollapsed, "ParticipantsIconNormal",
            "ParticipantsIconHover", "ParticipantsIconSelected", "ParticipantsIconPressed",
            "ParticipantsIconDisabled", kToggleParticipantsWindowWasPressedNotification);
    m_participantsButtonCollapsed->setEnabled(false);
    m_resultsButtonCollapsed = makeButton(inBand(m_bodyViewCollapsed, 0, 33, 30, 28), m_bodyViewCollapsed,
        "template_master_toolbar_collapsed_resultsnormal", "template_master_toolbar_collapsed_resultshover",
        "template_master_toolbar_collapsed_resultsselected",
        "template_master_toolbar_collapsed_resultspressed2",
        "template_master_toolbar_collapsed_resultsinactive", kToggleResultsWindowWasPressedNotification);
    m_resultsButtonCollapsed->setEnabled(false);
    // The collapsed polling button has no disabled picture: disabled, it shows none.
    m_pollingButtonCollapsed = makeButton(inBand(m_bodyViewCollapsed, 0, 62, 30, 28), m_bodyViewCollapsed,
        "template_master_toolbar_collapsed_pollingnormal", "template_master_toolbar_collapsed_pollinghover",
        "template_master_toolbar_collapsed_pollingselected",
        "template_master_toolbar_collapsed_pollingpressed2", nullptr,
        kTogglePollingWindowWasPressedNotification);

    // The footer stacks two controls: the icon in the lowest 25 points and the settings button in
    // the 25 above it, which leaves 54 - 50 = 4 points free at the top.
    m_networkIconCollapsed = networkIcon(m_footerViewCollapsed, inBand(m_footerViewCollapsed, 3, 0, 25, 25));
    const char *settings = "template_master_toolbar_settingsnormal";
    m_settingsButtonCollapsed = makeButton(inBand(m_footerViewCollapsed, 2, 25, 25, 25),
        m_footerViewCollapsed, settings, "template_master_toolbar_settingsdisabled", settings, settings,
        settings, kOpenSettingsWindowWasPressedNotification);

    // This overlay has exactly the size of its column, 30 by 172.
    const QRect overlay(0, 0, kCollapsedWidth, getCollapsedHeight());
    m_collapsedBlockingOverlay = TWBlockingOverlay::createBlockingOverlayWithFrame(overlay);
    m_collapsedBlockingOverlay->setParent(m_collapsedToolbarView);
    m_collapsedBlockingOverlay->setGeometry(overlay);
    m_collapsedBlockingOverlay->raise();
    m_collapsedBlockingOverlay->hide();
}

// Registers what does not depend on a particular session. The model's part is skipped when there
// is no model; the session's own senders are added later by observeSession() and
// observeAttendeesWindow().
void TWMasterToolbarView::createObservers()
{
    if (m_model) {
        m_collapsedObservation = observe(
            m_model, QStringLiteral("toolbarIsCollapsed"),
            [this](const KeyValueChange &change) { toolbarIsCollapsedChanged(change); }, ObservingOption::New,
            this);
        m_frameCounterObservation = observe(
            m_model, QStringLiteral("networkIconFrameCounter"),
            [this](const KeyValueChange &change) {
                if (change.hasNewValue())
                    updateNetworkConnectivityAnimation();
            },
            ObservingOption::New, this);
        // Without this connection the icon would learn only at the next frame change that votes
        // have begun or ceased to wait.
        connect(m_model, &TWMasterToolbarViewModel::stationVotesWaitingChanged, this,
            &TWMasterToolbarView::updateNetworkConnectivityAnimation);
    }
    // A past session's collection says so in its news, which leaves the live buttons as they are.
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kAllResultsWindowsDidCloseNotification), nullptr,
        [this](const Notification &n) { allResultsWindowsDidClose(n); });
}

// Ties the buttons to one session's objects: the sender filter keeps another session's polling
// from changing them. Results become available as soon as a question starts and are enabled again
// when it stops, in case something disabled them in between.
void TWMasterToolbarView::observeSession(QObject *sessionModel, QObject *pollModel)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto enableResults = [this](const Notification &) {
        m_resultsButton->setEnabled(true);
        m_resultsButtonCollapsed->setEnabled(true);
    };
    center.observeOnlyFrom(
        this, QString::fromLatin1(kOnPollingStartedNotification), { pollModel }, enableResults);
    center.observeOnlyFrom(
        this, QString::fromLatin1(kOnPollingStoppedNotification), { pollModel }, enableResults);
    center.observeOnlyFrom(this, QString::fromLatin1(kInProgressChangedEventNotification), { pollModel },
        [this](const Notification &n) {
            // With no data the flag would read as false, and the settings buttons would be enabled
            // in the middle of a question.
            if (n.userInfo.isEmpty())
                return;
            setSettingsButtonsEnabled(!n.userInfo.value(QString::fromLatin1(kInProgressChangedKey)).toBool());
        });
    // Stored before the call below, which reads the member to name the senders of the count.
    m_sessionModel = sessionModel;
    observeAttendeesCount();
}

// Names the second sender of the attendees count. This may come before or after observeSession(),
// as either call registers with both senders as they are known by then.
void TWMasterToolbarView::observeAttendeesWindow(QObject *attendeesWindow)
{
    m_attendeesWindow = attendeesWindow;
    observeAttendeesCount();
}

void TWMasterToolbarView::observeAttendeesCount()
{
    NotificationCenter::defaultCenter().observeOnlyFrom(this,
        QString::fromLatin1(kPollingSessionAttendeesCountDidUpdateNotification),
        { m_sessionModel.data(), m_attendeesWindow.data() },
        [this](const Notification &n) { updateAttendeesCount(n); });
}

void TWMasterToolbarView::updateAttendeesCount(const Notification &notification)
{
    // The count arrives as a variant, so 24 is shown as "24"; a missing count leaves the counter
    // blank, not at 0.
    m_participantsCounter->setText(
        notification.userInfo.value(QString::fromLatin1(kAttendeesCountKey)).toString());
}

void TWMasterToolbarView::toolbarIsCollapsedChanged(const KeyValueChange &change)
{
    if (!change.hasNewValue() || !m_expandedToolbarView || !m_collapsedToolbarView)
        return;
    const bool collapsed = change.newValue.toBool();
    // The states are copied while the target column is still hidden, so it appears with the looks
    // the other column had.
    if (collapsed)
        setCollapsedButtons();
    else
        setExpandedButtons();
    m_collapsedToolbarView->setHidden(!collapsed);
    m_expandedToolbarView->setHidden(collapsed);
}

// The wide column was the one in use, so its states are the current ones. Only states need
// copying: after construction this class changes the enabled flags of a button and its counterpart
// together.
void TWMasterToolbarView::setCollapsedButtons()
{
    m_pollingButtonCollapsed->setState(m_pollingButton->state());
    m_resultsButtonCollapsed->setState(m_resultsButton->state());
    m_participantsButtonCollapsed->setState(m_participantsButton->state());
    // The switch button of the column that appears lies under the pointer; it takes its hover look
    // from the pointer's entering, so no look is forced on it here that would outlast the hover.
    m_collapseButton->setState(0);
}

// Copies the states back and overwrites what the wide buttons held. A state reset on the narrow
// column alone, as allResultsWindowsDidClose() does for a live session while collapsed, reaches
// the wide one here.
void TWMasterToolbarView::setExpandedButtons()
{
    m_pollingButton->setState(m_pollingButtonCollapsed->state());
    m_resultsButton->setState(m_resultsButtonCollapsed->state());
    m_participantsButton->setState(m_participantsButtonCollapsed->state());
    m_expandButton->setState(0);
}

// Runs at each frame change and each change of the waiting flag, and updates the icons of both
// columns, so the hidden one is current when it appears.
void TWMasterToolbarView::updateNetworkConnectivityAnimation()
{
    if (!m_model)
        return;
    // While the station's votes wait for the service the icon says so instead of animating.
    const bool waiting = m_model->stationVotesWaiting();
    StationVotesWatch::showOn(m_networkIconExpanded, waiting);
    StationVotesWatch::showOn(m_networkIconCollapsed, waiting);
    if (waiting)
        return;
    const int counter = m_model->networkIconFrameCounter();
    const QList<QPixmap> &images = networkActivityAnimationImageArray();
    // A counter outside the list leaves the last picture in place.
    if (counter < 0 || counter >= images.size())
        return;
    m_networkIconExpanded->setPixmap(images.at(counter));
    m_networkIconCollapsed->setPixmap(images.at(counter));
}

void TWMasterToolbarView::allResultsWindowsDidClose(const Notification &notification)
{
    const QString questionCountKey = QString::fromLatin1(kQuestionCountKey);
    const QString isPastSessionKey = QString::fromLatin1(kIsPastSessionKey);
    // Both keys are required, since a missing one would read as false or 0 and pass for a live
    // session or for one without questions.
    if (!notification.userInfo.contains(questionCountKey)
        || !notification.userInfo.contains(isPastSessionKey))
        return;
    if (!notification.userInfo.value(isPastSessionKey).toBool()) {
        // Resetting the visible button is enough: the next switch of columns copies its state to
        // the hidden one.
        getVisibleResultsButton()->setState(0);
    } else if (notification.userInfo.value(questionCountKey).toLongLong() == 0) {
        disableResults();
    } else {
        m_resultsButton->setState(0);
        m_resultsButtonCollapsed->setState(0);
    }
}

// Without a model the expanded button counts as the visible one.
TWToolbarButtons *TWMasterToolbarView::getVisibleResultsButton() const
{
    return m_model && m_model->toolbarIsCollapsed() ? m_resultsButtonCollapsed : m_resultsButton;
}

void TWMasterToolbarView::enableParticipants()
{
    m_participantsButton->setEnabled(true);
    m_participantsButtonCollapsed->setEnabled(true);
}

void TWMasterToolbarView::updateAttendeesButtonState(qint64 state)
{
    m_participantsButton->setState(state);
    m_participantsButtonCollapsed->setState(state);
}

// Sets all eleven buttons alike and remembers nothing of their earlier flags. Passing true also
// enables the results and settings buttons if they were disabled before, so a caller that needs
// them off has to disable them again afterwards.
void TWMasterToolbarView::controlsShouldBeEnabled(bool enabled)
{
    for (TWToolbarButtons *button : { m_collapseButton, m_expandButton, m_settingsButton,
             m_settingsButtonCollapsed, m_exitButton, m_pollingButton, m_pollingButtonCollapsed,
             m_resultsButton, m_resultsButtonCollapsed, m_participantsButton, m_participantsButtonCollapsed })
        button->setEnabled(enabled);
}

void TWMasterToolbarView::setSettingsButtonsEnabled(bool enabled)
{
    m_settingsButton->setEnabled(enabled);
    m_settingsButtonCollapsed->setEnabled(enabled);
}

// The state is cleared along with the flag, so that the buttons do not come back looking selected
// when the next question enables them.
void TWMasterToolbarView::disableResults()
{
    m_resultsButton->setState(0);
    m_resultsButtonCollapsed->setState(0);
    m_resultsButton->setEnabled(false);
    m_resultsButtonCollapsed->setEnabled(false);
}

// The observations end before the model clears itself, so changes it makes while doing so no
// longer reach the handlers registered through them. The plain signal connection to the model is
// not cut here; Qt drops it when either object is destroyed.
void TWMasterToolbarView::clearReferences()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_collapsedObservation.unobserve();
    m_frameCounterObservation.unobserve();
    m_overlayBinding.unobserve();
    if (m_model)
        m_model->clearReferences();
}
