/*
 * Builds the poll strip's widgets and keeps them in step with the poll view model. Data comes in
 * one way: a model property changes, its observation runs a small handler, and the handler updates
 * a widget. User actions go out the other way as notifications, and the start and stop buttons
 * swap only once the model's pollingActive changes. The constructor hooks up the observations,
 * lays out the widgets and then reads the model's state, in that order. setUIState weighs an open
 * question against requests in flight to settle the controls and the keyboard focus, and
 * clearReferences undoes the ties before the view goes.
 */
#include "session/poll/TWPollView.h"

#include "session/SessionImages.h"
#include "session/SessionLog.h"
#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollViewModel.h"

#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWColor.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWSpinningProgressIndicator.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowControllerBase.h"

#include "bundle/Localizer.h"
#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"
#include "records/KeloQuestionFields.h"

#include <QComboBox>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {

constexpr int kWidth = 210;
constexpr int kHeight = 50;
constexpr int kTitleBarWidth = 23;

// A frame given bottom-left in a parent h high, as Qt's.
QRect at(int parentHeight, int x, int y, int width, int height)
{
    // y counts up from the parent's bottom edge: the close button, at y 30 and 15 high in a parent
    // of 50, gets the top 50 - 30 - 15 = 5.
    return FlippedGeometry::flipped(parentHeight, x, y, width, height);
}

// A picture button whose every look is one picture but hover.
TWToolbarButtons *pictureButton(
    const QRect &frame, const QPixmap &image, const QPixmap &hover, QWidget *parent)
{
    auto *button = new TWToolbarButtons(frame, parent);
    button->setImages(image, hover);
    button->setStringValue(QString());
    return button;
}

QLabel *bigNumberField(const QRect &frame, const QString &text, const QColor &background, QWidget *parent)
{
    auto *field = new TWLabel(text, parent);
    field->setGeometry(frame);
    QFont font(QStringLiteral("Helvetica"));
    // Pixels, not points: the frames are fixed in pixels, so the digits must not grow with the
    // screen's point scaling.
    font.setPixelSize(32);
    field->setFont(font);
    // Without auto-fill the label would not paint its Window colour. Being opaque matters where
    // frames overlap: the vote count, from x 285, covers the last 10 pixels of the timer, which
    // ends at 294.
    field->setAutoFillBackground(true);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    field->setPalette(palette);
    field->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    return field;
}

// Pairs a question type with its title. A row's position is also the item's index in the pop-up,
// which showQuestionType relies on, so the pop-up must be filled from this table alone and in its
// order.
struct QuestionTypeItem {
    int type;
    const char *title;
};
// In the pop-up's order.
constexpr QuestionTypeItem kQuestionTypeItems[] = {
    { kQuestionTypeMulti, kMultipleChoiceItem },
    { kQuestionTypeShort, kShortAnswerItem },
    { kQuestionTypeNumer, kNumericItem },
    { kQuestionTypeTarget, kTargetItem },
};

} // namespace

TWPollView::TWPollView(TWPollViewModel *model, const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setGeometry(0, 0, kWidth, kHeight);
    // Several handlers hooked up here use the widgets without a null check, so nothing may change
    // the model until buildLayout has returned.
    createObservers();
    buildLayout(background);
    // A model met mid-question shows as such.
    setUIState();
}

TWPollView::~TWPollView()
{
    // The observers' lambdas hold this, so they must be gone before the object is.
    clearReferences();
}

void TWPollView::observeSession(QObject *sessionModel, QObject *sessionOwner)
{
    NotificationCenter::defaultCenter().observeOnlyFrom(this,
        QString::fromLatin1(kUpdateBlockingOverlayAlphaNotification), { sessionModel, sessionOwner },
        [this](const Notification &n) { updateBlockingOverlayAlpha(n); });
    // Set here as well, so that clearReferences removes this observer even if the session is
    // observed after an earlier clear.
    m_observing = true;
}

// Sets only how strong the veil is; whether it is shown at all follows the model's
// isBlockingOverlayHidden. A notification without an alpha leaves the opacity as it was.
void TWPollView::updateBlockingOverlayAlpha(const Notification &notification)
{
    const QVariant alpha = notification.userInfo.value(QString::fromLatin1(kAlphaKey));
    if (!alpha.isValid() || m_blockingOverlay == nullptr)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_blockingOverlay->graphicsEffect());
    if (effect == nullptr) {
        // Made when the first alpha arrives and reused after that; the overlay owns it once it is
        // set. A new Qt opacity effect starts at 0.7, which the call below replaces at once.
        effect = new QGraphicsOpacityEffect(m_blockingOverlay);
        m_blockingOverlay->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha.toDouble());
}

// Ties the pop-up's dismissal and the model's properties to the widgets. The dismissal is heard
// from any sender and without a model too; the rest needs one.
void TWPollView::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kDismissQuestionTypePopUpMenuNotification), nullptr,
        [this](const Notification &) {
            if (m_questionTypePopupButton != nullptr)
                m_questionTypePopupButton->hidePopup();
        });
    m_observing = true;
    if (!m_model)
        return;
    // Keeps each observation in m_observations, so that clearReferences can end it, and passes the
    // handler the new value alone.
    const auto follow = [this](const char *property, std::function<void(const QVariant &)> apply) {
        m_observations.push_back(observe(
            m_model, QString::fromLatin1(property),
            [apply](const KeyValueChange &change) { apply(change.newValue); }, ObservingOption::New, this));
    };
    follow("selectedQuestionType", [this](const QVariant &value) { showQuestionType(value.toInt()); });
    follow("voteCount", [this](const QVariant &value) { showVoteCount(value.toLongLong()); });
    follow("pollingTimerDisplay", [this](const QVariant &value) {
        if (m_pollingTimerTextField != nullptr)
            m_pollingTimerTextField->setText(value.toString());
    });
    // The new value is ignored: the controls depend on pollingActive and the task count together,
    // so setUIState reads both from the model.
    follow("pollingActive", [this](const QVariant &) { setUIState(); });
    follow("backgroundTaskCount", [this](const QVariant &value) {
        showBusy(value.toLongLong());
        setUIState();
    });
    follow("isIncrementPollingTimerButtonHidden", [this](const QVariant &value) {
        if (m_incrementToolbarTimeButton != nullptr)
            m_incrementToolbarTimeButton->setHidden(value.toBool());
    });
    follow("isDecrementPollingTimerButtonHidden", [this](const QVariant &value) {
        if (m_decrementToolbarTimeButton != nullptr)
            m_decrementToolbarTimeButton->setHidden(value.toBool());
    });
    // The overlay is bound: it takes the model's value now and at every change.
    m_observations.push_back(observe(
        m_model, QStringLiteral("isBlockingOverlayHidden"),
        [this](const KeyValueChange &change) {
            if (m_blockingOverlay != nullptr)
                m_blockingOverlay->setHidden(change.newValue.toBool());
        },
        ObservingOption::New, this));
}

// Gives the children fixed frames. The order of creation matters, because some frames overlap and
// in Qt a later sibling lies above an earlier one.
void TWPollView::buildLayout(const QColor &background)
{
    const int h = kHeight;
    auto *titleBar = new TWColoredView(this);
    titleBar->updateBackgroundColor(TWColor::floatingWindowTitleBarColor());
    titleBar->setGeometry(at(h, 0, 0, kTitleBarWidth, h));
    m_titleBarView = titleBar;

    const QSize closeSize(25, 15);
    m_closeButton = pictureButton(at(h, -1, h - 20, 25, 15), TWImages::pixmap(kToolbarCloseImage, closeSize),
        TWImages::pixmap(kToolbarCloseHoverImage, closeSize), this);
    m_closeButton->setAction([this](TWToolbarButtons *) { closeWindow(); }, this);
    m_closeButton->setObjectName(QStringLiteral("pollCloseButton"));

    // Start and stop share this frame, 35 pixels square from x 30. One of them is hidden whenever
    // the other is shown, so the swap looks like one button changing its picture.
    const QRect startFrame = at(h, kTitleBarWidth + 7, 7, h - 15, h - 15);
    m_startPollingButton = pictureButton(startFrame, SessionImages::pixmap(kPollPlayImage, startFrame.size()),
        SessionImages::pixmap(kPollPlayHoverImage, startFrame.size()), this);
    m_startPollingButton->setAction([this](TWToolbarButtons *) { startPoll(); }, this);
    m_endPollingButton = pictureButton(startFrame, SessionImages::pixmap(kPollStopImage, startFrame.size()),
        SessionImages::pixmap(kPollStopHoverImage, startFrame.size()), this);
    m_endPollingButton->setAction([this](TWToolbarButtons *) { stopPoll(); }, this);
    m_endPollingButton->hide();

    m_progressIndicator = new TWSpinningProgressIndicator(this);
    // The spinner's square, 50 wide from x 23, surrounds the start and stop buttons and lies above
    // them.
    m_progressIndicator->setGeometry(at(h, kTitleBarWidth, 0, h, h));
    m_progressIndicator->setAttribute(Qt::WA_TranslucentBackground);
    m_progressIndicator->hide();

    // With y at -8 the field hangs 8 pixels below the strip, so its top, and with it the
    // top-aligned digits, starts 8 pixels down.
    const QRect timerFrame = at(h, 195, -8, 100, h);
    m_pollingTimerTextField = bigNumberField(timerFrame, QStringLiteral("0:00"), background, this);
    m_pollingTimerTextField->setObjectName(QStringLiteral("pollingTimerTextField"));
    m_pollingTimerTextField->hide();
    m_voteCountTextField = bigNumberField(at(h, 285, -8, 95, h), QString(), background, this);

    m_questionTypePopupButton = new QComboBox(this);
    m_questionTypePopupButton->setGeometry(at(h, 70, h / 2 - 15, 130, h / 2));
    m_questionTypePopupButton->setFont(TWWindowControllerBase::systemFont(11));
    for (const QuestionTypeItem &item : kQuestionTypeItems)
        m_questionTypePopupButton->addItem(Localizer::localizedString(QString::fromLatin1(item.title)));
    // activated reports only a choice made by the user, also when the same item is picked again;
    // an index set in code does not emit it.
    connect(m_questionTypePopupButton, &QComboBox::activated, this, [this] { selectQuestionType(); });

    // The arrows' box stands on the timer's right edge.
    auto *arrowBox = new QWidget(this);
    const int boxWidth = 20;
    // QRect::right() is the last pixel inside, hence the + 1: 294 + 1 - 8 puts the box at x 287.
    // There it overlaps the vote count and must be made after it, or the opaque label would cover
    // the arrows.
    arrowBox->setGeometry(at(h, timerFrame.right() + 1 - 8, -3, boxWidth, h));
    const QSize arrowSize(16, 12);
    // In the box the upper arrow takes the pixels 12 to 23 from the top and the lower one 26 to
    // 37, which leaves 2 between them.
    m_incrementToolbarTimeButton = pictureButton(at(h, boxWidth / 2 - 8, h / 2 + 1, 16, 12),
        SessionImages::pixmap(kArrowUpImage, arrowSize), SessionImages::pixmap(kArrowUpHoverImage, arrowSize),
        arrowBox);
    m_incrementToolbarTimeButton->setIsMultiClick(true);
    m_incrementToolbarTimeButton->setAction(
        [this](TWToolbarButtons *) { incrementPollingTimerTime(); }, this);
    m_decrementToolbarTimeButton = pictureButton(at(h, boxWidth / 2 - 8, h / 2 - 13, 16, 12),
        SessionImages::pixmap(kArrowDownImage, arrowSize),
        SessionImages::pixmap(kArrowDownHoverImage, arrowSize), arrowBox);
    m_decrementToolbarTimeButton->setIsMultiClick(true);
    m_decrementToolbarTimeButton->setAction(
        [this](TWToolbarButtons *) { decrementPollingTimerTime(); }, this);

    // Made last so that it lies above the other children. Its frame is rect() as it is now, the
    // 210 x 50 set in the constructor.
    m_blockingOverlay = TWBlockingOverlay::createBlockingOverlayWithFrame(rect());
    m_blockingOverlay->setParent(this);
    // Must follow setParent, which hides a widget in Qt. Without a model the overlay stays hidden.
    m_blockingOverlay->setHidden(!m_model || m_model->isBlockingOverlayHidden());
}

// The view is the sender, so a listener can tell this window's actions from another's.
void TWPollView::post(const char *name, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
}

void TWPollView::closeWindow()
{
    // Reset before the post, so that a receiver already finds the button in state 0.
    m_closeButton->setState(0);
    post(kOnPollCloseWindowButtonNotification);
}

// Only reports the click. The stop button appears when the model's pollingActive turns true, so a
// start that never happens leaves the strip as it was.
void TWPollView::startPoll()
{
    post(kOnPollingStartButtonNotification);
}

void TWPollView::stopPoll()
{
    post(kOnPollingStopButtonNotification);
}

// The new time is not worked out here; it comes back through the model's pollingTimerDisplay.
void TWPollView::incrementPollingTimerTime()
{
    post(kOnIncrementPollingTimerTimeNotification);
}

void TWPollView::decrementPollingTimerTime()
{
    post(kOnDecrementPollingTimerTimeNotification);
}

// Sends the title as shown, after localisation, and not the type's number, so a receiver has to
// compare it with the localised titles.
void TWPollView::selectQuestionType()
{
    post(kOnPollQuestionTypeButtonNotification,
        { { QString::fromLatin1(kQuestionTypeKey), m_questionTypePopupButton->currentText() } });
}

void TWPollView::showQuestionType(int type)
{
    // Other types (a long answer among them) cannot be asked from here: the first item stands for them.
    int index = 0;
    for (int i = 0; i < int(std::size(kQuestionTypeItems)); ++i) {
        if (kQuestionTypeItems[i].type == type)
            index = i;
    }
    // Since this does not emit activated, a type that came from the model is not sent back as a
    // user's choice.
    m_questionTypePopupButton->setCurrentIndex(index);
}

void TWPollView::showVoteCount(qint64 count)
{
    // Caps only what is drawn: 12000 votes show as 9999, while the debug line below logs the full
    // number.
    m_voteCountTextField->setText(QString::number(qMin(count, kMaximumShownVoteCount)));
    // With kelo.session's debug lines on, how soon a stored vote is shown can be measured (bench/hall.py).
    qCDebug(lcKeloSession, "the poll window shows %lld votes at %lld ms", static_cast<long long>(count),
        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
}

void TWPollView::showBusy(qint64 backgroundTaskCount)
{
    // Several requests may overlap, and the spinner turns until the last one ends: going from 2 to
    // 1 keeps it on, from 1 to 0 stops it.
    const bool busy = backgroundTaskCount >= 1;
    m_progressIndicator->setVisible(busy);
    if (busy)
        m_progressIndicator->startAnimation();
    else
        m_progressIndicator->stopAnimation();
}

// Switches the four controls whether or not a question is open. setUIState therefore uses it only
// to turn them off, and enables them one by one.
void TWPollView::controlsShouldBeEnabled(bool flag)
{
    m_closeButton->setEnabled(flag);
    m_startPollingButton->setEnabled(flag);
    m_endPollingButton->setEnabled(flag);
    m_questionTypePopupButton->setEnabled(flag);
}

// Can run at any time and as often as wanted, since it works from the model's present state.
// Example with the focus on start: the task count goes to 1, the view takes the focus and the
// controls go off; pollingActive turns true and stop replaces start, still disabled; the count
// returns to 0, stop is enabled and gets the focus.
void TWPollView::setUIState()
{
    if (!m_model)
        return;
    const bool active = m_model->pollingActive();
    const bool busy = m_model->backgroundTaskCount() >= 1;
    // The window's focus as it keeps it, also while another window is active (a question's screenshot hides
    // every window for a moment).
    const QWidget *focus = window()->focusWidget();
    // Read before anything is disabled or hidden, as both can move the focus. The view itself
    // counts because the focus is parked there while a request runs.
    const bool keysOnPollButton
        = focus == m_startPollingButton || focus == m_endPollingButton || focus == this;
    // Refreshed only while one of the buttons really has the focus. With the focus parked on the
    // view, or the window inactive, the last value stands until it is used below.
    if (m_startPollingButton->hasFocus() || m_endPollingButton->hasFocus())
        m_pollButtonShowedFocusRing
            = m_startPollingButton->showsFocusRing() || m_endPollingButton->showsFocusRing();
    if (busy) {
        // Disabled, the button would hand the focus on to another control: the view keeps it meanwhile.
        if (keysOnPollButton)
            setFocus(Qt::OtherFocusReason);
        controlsShouldBeEnabled(false);
    } else {
        // Start, the pop-up and close belong to the idle state, stop and the timer to an open
        // question; the close button is thus off until the question has ended.
        m_startPollingButton->setEnabled(!active);
        m_endPollingButton->setEnabled(active);
        m_questionTypePopupButton->setEnabled(!active);
        m_closeButton->setEnabled(!active);
        m_pollingTimerTextField->setHidden(!active);
    }
    // Done while busy too, so that the right button is already in place when the request ends.
    m_startPollingButton->setHidden(active);
    m_endPollingButton->setHidden(!active);
    TWToolbarButtons *shown = active ? m_endPollingButton : m_startPollingButton;
    // A disabled button cannot take the focus, so it stays with the view until a later call finds
    // no request in flight.
    if (keysOnPollButton && shown->isEnabled()) {
        shown->setFocus(m_pollButtonShowedFocusRing ? Qt::TabFocusReason : Qt::MouseFocusReason);
    }
}

void TWPollView::clearReferences()
{
    if (m_observing) {
        NotificationCenter::defaultCenter().removeObserver(this);
        m_observing = false;
    }
    for (Observation &observation : m_observations)
        observation.unobserve();
    m_observations.clear();
    // m_model is a QPointer and already null if the model was destroyed first. Setting it to null
    // below turns a second call, and any later setUIState, into a no-op.
    if (m_model)
        m_model->cleanup();
    m_model = nullptr;
}
