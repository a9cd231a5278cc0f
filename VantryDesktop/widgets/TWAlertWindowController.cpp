/*
 * Builds an alert window from one of three layouts, fills it from a model and passes the answer to
 * the caller's callbacks. Each public constructor makes the model, puts its texts or address into
 * it and then loads the window, which copies the model into the widgets; titles given later go to
 * both. Escape and the close box are turned into a click on the cancel button, so an answer given
 * that way takes the same path as a pressed button. Widgets are held by guarded pointers, because
 * the window may be deleted before the controller.
 */
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWAlertFocusReturn.h"
#include "widgets/TWWindowPlacement.h"

#include "widgets/TWAttributedString.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWImages.h"
#include "widgets/WidgetsLog.h"

#include "alerts/UrlOpener.h"
#include "bundle/BundleInfo.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include "ui_TWAlertWindow.h"
#include "ui_TWAutoUpdateErrorAlertWindow.h"
#include "ui_TWAutologinTokenLoadErrorAlertWindow.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kIconSide = 56;

// The dialog has no parent, so it belongs to the caller. The layout object may go at the return:
// the widgets it made are children of the window and are found again by object name.
template <typename Layout> QDialog *loadLayout()
{
    auto *window = new QDialog;
    Layout layout;
    layout.setupUi(window);
    return window;
}

} // namespace

TWAlertWindowController::TWAlertWindowController(const QString &windowNibName, QObject *parent)
    : QObject(parent)
    , m_windowNibName(windowNibName)
{
    commonInit();
}

TWAlertWindowController::TWAlertWindowController(
    const QString &windowNibName, const QString &titleString, const QString &messageString, QObject *parent)
    : TWAlertWindowController(windowNibName, parent)
{
    // The texts must be in the model before loadWindow, which ends by copying them into the
    // labels; set afterwards, they would change the model but not the window.
    m_model->setTitleString(titleString);
    m_model->setMessageString(messageString);
    m_textsFromModel = true;
    loadWindow();
}

TWAlertWindowController::TWAlertWindowController(const QString &windowNibName, const QString &titleString,
    const QString &messageString, const QString &hyperlinkString, const QString &messageAfterHyperlinkString,
    QObject *parent)
    : TWAlertWindowController(windowNibName, parent)
{
    m_model->setTitleString(titleString);
    m_model->setMessageString(messageString);
    m_model->setHyperlinkString(hyperlinkString);
    m_model->setMessageAfterHyperlinkString(messageAfterHyperlinkString);
    m_textsFromModel = true;
    loadWindow();
}

TWAlertWindowController::TWAlertWindowController(
    const QString &windowNibName, const QUrl &hyperlinkUrl, QObject *parent)
    : TWAlertWindowController(windowNibName, parent)
{
    m_model->setHyperlinkUrl(hyperlinkUrl.toString());
    loadWindow();
}

TWAlertWindowController::~TWAlertWindowController()
{
    cleanup();
    // Null when the window was already deleted elsewhere, and the delete then does nothing.
    // Deleting in the body keeps the members alive while the destroyed handler writes to them.
    delete m_window;
}

void TWAlertWindowController::commonInit()
{
    // A later call drops the texts and addresses set so far and reads the instructor address anew;
    // the widgets keep what they show.
    m_model = std::make_unique<TWAlertViewModel>();
    m_model->setWindowNibName(m_windowNibName);
}

void TWAlertWindowController::loadWindow()
{
    if (m_windowNibName == QLatin1String(kAutologinTokenLoadErrorAlertWindow)) {
        m_dialog = loadLayout<Ui::TWAutologinTokenLoadErrorAlertWindow>();
    } else if (m_windowNibName == QLatin1String(kAutoUpdateErrorAlertWindow)) {
        m_dialog = loadLayout<Ui::TWAutoUpdateErrorAlertWindow>();
    } else {
        // A name that is none of the three trips the assertion, and the code after it loads the
        // plain alert layout.
        KELO_SOFT_ASSERT(lcKeloWidgets(), m_windowNibName == QLatin1String(kAlertWindow));
        m_dialog = loadLayout<Ui::TWAlertWindow>();
        m_textsFromModel = true;
        m_defaultTitleFromModel = true;
        m_alternateTitleFromModel = true;
    }
    m_window = m_dialog;
    // A lookup leaves null what the layout lacks, so optional widgets are tested before use. The
    // title and message labels must exist whenever the texts come from the model.
    m_titleLabel = m_window->findChild<QLabel *>(QStringLiteral("titleLabel"));
    m_messageLabel = m_window->findChild<QLabel *>(QStringLiteral("messageLabel"));
    m_messageAfterHyperlinkLabel
        = m_window->findChild<QLabel *>(QStringLiteral("messageAfterHyperlinkLabel"));
    m_defaultButton = m_window->findChild<QPushButton *>(QStringLiteral("defaultButton"));
    m_alternateButton = m_window->findChild<QPushButton *>(QStringLiteral("alternateButton"));
    m_hyperlinkLabel = m_window->findChild<TWClickableTextField *>(QStringLiteral("hyperlinkLabel"));
    if (auto *icon = m_window->findChild<QLabel *>(QStringLiteral("iconLabel")))
        icon->setPixmap(TWImages::pixmap(QString::fromUtf8(kAlertIconImage), QSize(kIconSide, kIconSide)));
    m_cancelButton = m_defaultButton;
    if (m_defaultButton != nullptr)
        connect(m_defaultButton, &QPushButton::clicked, this, &TWAlertWindowController::defaultButtonClicked);
    if (m_alternateButton != nullptr)
        connect(
            m_alternateButton, &QPushButton::clicked, this, &TWAlertWindowController::alternateButtonClicked);
    m_window->installEventFilter(this);
    // A window deleted by someone else (its QWidget destructor tells before the pointer clears) is not
    // deleted again.
    connect(m_dialog, &QObject::destroyed, this, [this] {
        m_window = nullptr;
        m_dialog = nullptr;
    });
    // Escape and done() hide the dialog without a close event.
    connect(m_dialog, &QDialog::finished, this, &TWAlertWindowController::cleanup);
    // The guarded pointer makes this answer false once the controller is gone, instead of reading
    // a deleted object. The flag is read at each call, not copied now, while it is still false.
    const QPointer<TWAlertWindowController> self(this);
    TWAlertFocusReturn::watch(m_dialog, [self] { return self && self->m_answered; });
    windowDidLoad();
}

void TWAlertWindowController::windowDidLoad()
{
    updateFields();
    if (m_windowNibName != QLatin1String(kAlertWindow) && m_hyperlinkLabel != nullptr)
        m_hyperlinkLabel->setAction([this](TWClickableTextField *) { hyperlinkClicked(); }, this);
    placeKeys();
}

QPushButton *TWAlertWindowController::keysButton() const
{
    // The alternate is tested with isHidden, not isVisible: before the window is shown no button
    // is visible, but only one hidden on purpose counts as hidden. With a destructive default and
    // a hidden alternate, the default keeps the keys, as there is no other button to take them.
    if (m_destructiveButton != nullptr && m_destructiveButton == m_defaultButton
        && m_alternateButton != nullptr && !m_alternateButton->isHidden())
        return m_alternateButton;
    return m_defaultButton;
}

void TWAlertWindowController::placeKeys()
{
    // The button drawn with the focus is the one Return presses: a button that has the focus is pressed
    // by Return (autoDefault), and the keys start on the default one. Tab moves both together.
    QPushButton *keys = keysButton();
    for (QPushButton *button : { m_defaultButton.data(), m_alternateButton.data() }) {
        if (button == nullptr)
            continue;
        button->setAutoDefault(true);
        button->setDefault(button == keys);
    }
    if (keys != nullptr)
        keys->setFocus();
}

void TWAlertWindowController::setCancelButton(QPushButton *button)
{
    // With null, Escape and the close box are left to the dialog's own handling.
    m_cancelButton = button;
}

void TWAlertWindowController::setDestructiveButton(QPushButton *button)
{
    // An invalid QVariant removes the dynamic property, so the mark moves from the old button to
    // the new one and is not left on both. Passing null clears it, and the keys return to the
    // default button.
    if (m_destructiveButton != nullptr)
        m_destructiveButton->setProperty(kDestructiveButtonProperty, QVariant());
    m_destructiveButton = button;
    if (button != nullptr)
        button->setProperty(kDestructiveButtonProperty, true);
    placeKeys();
}

void TWAlertWindowController::updateFields()
{
    if (m_window == nullptr)
        return;
    if (m_textsFromModel) {
        m_titleLabel->setText(m_model->titleString());
        m_messageLabel->setText(m_model->messageString());
        if (m_messageAfterHyperlinkLabel != nullptr) {
            // The link and the text after it sit side by side with no gap, so that a full stop
            // follows the link directly; a word after it needs its own space.
            QString after = m_model->messageAfterHyperlinkString();
            // For example, "." stays as it is and closes up to the link, while "for help" becomes
            // " for help".
            if (!after.isEmpty() && after.front().isLetterOrNumber())
                after.prepend(QLatin1Char(' '));
            m_messageAfterHyperlinkLabel->setText(after);
        }
        if (m_hyperlinkLabel != nullptr)
            m_hyperlinkLabel->setText(m_model->hyperlinkString());
    }
    // The text is read back from the label, so this step serves the model's link text and the
    // layout's own alike.
    if (m_hyperlinkLabel != nullptr) {
        m_hyperlinkLabel->setTextFormat(Qt::RichText);
        m_hyperlinkLabel->setText(TWAttributedString::hyperlinkFromString(m_hyperlinkLabel->text()).toHtml());
    }
    if (m_defaultTitleFromModel && m_defaultButton != nullptr)
        m_defaultButton->setText(m_model->defaultButtonTitle());
    if (m_alternateTitleFromModel && m_alternateButton != nullptr)
        m_alternateButton->setText(m_model->alternateButtonTitle());
    // The title line says what the alert is about; the window, like every alert of the application,
    // carries the application's name.
    m_window->setWindowTitle(BundleInfo::bundleName());
}

void TWAlertWindowController::addDefaultButtonWithTitle(const QString &title, Handler handler)
{
    // The window is loaded by the time a caller gets here, so the button is set directly as well
    // as the model.
    m_model->setDefaultButtonTitle(title);
    m_defaultButtonAction = std::move(handler);
    m_defaultTitleFromModel = true;
    if (m_defaultButton != nullptr)
        m_defaultButton->setText(title);
}

void TWAlertWindowController::addAlternateButtonWithTitle(const QString &title, Handler handler)
{
    m_model->setAlternateButtonTitle(title);
    m_alternateButtonAction = std::move(handler);
    m_alternateTitleFromModel = true;
    if (m_alternateButton != nullptr)
        m_alternateButton->setText(title);
}

void TWAlertWindowController::updateDefaultButtonActionWithHandler(Handler handler)
{
    m_defaultButtonAction = std::move(handler);
}

void TWAlertWindowController::defaultButtonClicked()
{
    // Raised before the callback, which may close the window at once, as the presenter's does: the
    // function given to TWAlertFocusReturn must already report an answer by then.
    m_answered = true;
    if (m_defaultButtonAction)
        m_defaultButtonAction();
}

void TWAlertWindowController::alternateButtonClicked()
{
    m_answered = true;
    if (m_alternateButtonAction)
        m_alternateButtonAction();
}

void TWAlertWindowController::hyperlinkClicked()
{
    // The link's own address wins; the instructor address is the one the model took when it was
    // made, unless set since.
    const QString address
        = m_model->hyperlinkUrl().isEmpty() ? m_model->instructorWebAppUrl() : m_model->hyperlinkUrl();
    if (address.isEmpty()) {
        qCWarning(lcKeloWidgets) << "An alert's link has no address to open";
        return;
    }
    if (!UrlOpener::current().openUrl(QUrl(address)))
        qCWarning(lcKeloWidgets) << "Could not open the alert's link" << address;
}

void TWAlertWindowController::showWindow()
{
    if (m_window == nullptr)
        return;
    // The size must be final before the frame is measured, or the window would be centred for its
    // old size. On a 1920 by 1040 area starting at 0,0, a 400 by 200 frame goes to 760,420.
    TWWindowPlacement::fitToContents(m_window);
    if (const QScreen *screen
        = m_window->screen() != nullptr ? m_window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = TWWindowPlacement::frameOf(m_window);
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool TWAlertWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    // However the window came to be shown (by its caller, by a presenter, inside another widget), the keys
    // start where Return presses.
    if (event->type() == QEvent::Show)
        placeKeys();
    // Escape and the close box answer the question with the button that changes nothing, so that its
    // asker hears an answer rather than losing its window. A close the program asks for closes only.
    const bool escape = event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
    // Spontaneous means the close came from the window system; a call to close() in the program is
    // not, and so presses no button.
    const bool closeBox = event->type() == QEvent::Close && event->spontaneous();
    if ((escape || closeBox) && m_cancelButton != nullptr && m_cancelButton->isVisible()
        && m_cancelButton->isEnabled()) {
        // A local copy, because the click may delete the controller along with its window: after
        // it, no member may be read until this pointer has proved the window is still there.
        // Escape returns true even with the window alive, which keeps the dialog from rejecting
        // itself as well, so the callback decides whether it closes.
        const QPointer<QWidget> window = m_window;
        m_cancelButton->click();
        // The answer may have let the window go; else the close box goes on closing it.
        if (escape || window == nullptr)
            return true;
    }
    if (event->type() == QEvent::Close)
        cleanup();
    return false;
}

void TWAlertWindowController::cleanup()
{
    // May run more than once for one window: on a close event, when the dialog finishes and in the
    // destructor.
    NotificationCenter::defaultCenter().removeObserver(this);
}
